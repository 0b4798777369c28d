#pragma once

// Hexadecimal digits in and out, and the three bytes of one value written
// as devices and tools show them.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>

#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2 {

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other
// character.
[[nodiscard]] constexpr int hex_digit_value(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Writes a byte's two upper-case digits at `out` and returns their end.
constexpr char* write_hex_byte(char* out, std::uint8_t byte) noexcept {
    constexpr std::string_view digits = "0123456789ABCDEF";
    *out++ = digits[byte >> 4U];
    *out++ = digits[byte & 0xFU];
    return out;
}

// Writes the three bytes' digits into [first, last) as std::to_chars does:
// "7D002D", or with a separator between the bytes "7D 00 2D", "7D,00,2D",
// "7D, 00, 2D". Returns {end of the text, errc{}}, or {last,
// errc::value_too_large} when it does not fit, with the range's contents
// unspecified.
[[nodiscard]] constexpr std::to_chars_result write_hex_bytes(char* first, char* last, Encoding e,
                                                             std::string_view separator = {}) noexcept {
    if (last - first < static_cast<std::ptrdiff_t>(6 + 2 * separator.size())) {
        return {last, std::errc::value_too_large};
    }
    first = write_hex_byte(first, e.control);
    for (const std::uint8_t byte : {e.high, e.low}) {
        for (const char c : separator) {
            *first++ = c;
        }
        first = write_hex_byte(first, byte);
    }
    return {first, std::errc{}};
}

// The 2.0 form, with no end: writes "7D002D", or with a separator other
// than '\0' "7D 00 2D", at `out` (6 or 8 characters, no terminator) and
// returns the end.
[[deprecated("use write_hex_bytes(first, last, e, separator)")]] constexpr char* write_hex_bytes(
    char* out, Encoding e, char separator = '\0') noexcept {
    const std::size_t between = separator != '\0' ? 1 : 0;
    return write_hex_bytes(out, out + 6 + 2 * between, e, std::string_view(&separator, between)).ptr;
}

// Reads the three bytes of one value from the forms people paste: six
// digits ("7D002D", "0x7D002D") or three pairs, each with an optional 0x,
// separated by blanks or tabs or by one ',', ';' or ':' with blanks around it
// ("7D 00 2D", "0x7D 0x00 0x2D", "7D,00,2D", "7D: 00: 2D"). Blanks around
// the whole are allowed; anything else, and a pair of other than two
// digits, is none.
[[nodiscard]] std::optional<Encoding> read_encoding(std::string_view text) noexcept;

}  // namespace neldec::inline v2
