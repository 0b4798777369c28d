#pragma once

// Hexadecimal digits in and out, and the three bytes of one value written
// as devices and tools show them.
#include <cstdint>
#include <optional>
#include <string_view>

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

// Writes "7D002D", or with a separator "7D 00 2D", at `out` (6 or 8
// characters, no terminator) and returns the end.
constexpr char* write_hex_bytes(char* out, Encoding e, char separator = '\0') noexcept {
    out = write_hex_byte(out, e.control);
    if (separator != '\0') {
        *out++ = separator;
    }
    out = write_hex_byte(out, e.high);
    if (separator != '\0') {
        *out++ = separator;
    }
    return write_hex_byte(out, e.low);
}

// Reads the three bytes of one value from the forms people paste: six
// digits ("7D002D", "0x7D002D") or three pairs, each with an optional 0x,
// separated by blanks or tabs or by one ',', ';' or ':' with blanks around it
// ("7D 00 2D", "0x7D 0x00 0x2D", "7D,00,2D", "7D: 00: 2D"). Blanks around
// the whole are allowed; anything else, and a pair of other than two
// digits, is none.
[[nodiscard]] std::optional<Encoding> read_encoding(std::string_view text) noexcept;

}  // namespace neldec::inline v2
