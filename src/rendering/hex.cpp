/*
 * Builds hex texts as owned strings: hex_byte gives two digits, hex_word joins two such bytes, and
 * hex_number trims a word.
 */
#include "hex.hpp"

#include <neldec/hex_text.hpp>

#include <array>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace neldec_rendering {

std::string hex_text(neldec::Encoding e, std::string_view separator, std::string_view prefix) {
    if (prefix.empty()) {
        std::array<char, 32> text{};
        const std::to_chars_result written =
            neldec::write_hex_bytes(text.data(), text.data() + text.size(), e, separator);
        // When the writer reports an error, control falls through to the string built below, which
        // has no fixed size and gives the same layout.
        if (written.ec == std::errc{}) {
            return {text.data(), written.ptr};
        }
    }
    std::string text(prefix);
    text += hex_byte(e.control);
    for (const std::uint8_t byte : {e.high, e.low}) {
        text.append(separator).append(prefix);
        text += hex_byte(byte);
    }
    return text;
}

std::string hex_byte(std::uint8_t byte) {
    std::array<char, 2> digits{};
    neldec::write_hex_byte(digits.data(), byte);
    return {digits.data(), digits.size()};
}

std::string hex_word(std::uint16_t word) {
    return hex_byte(static_cast<std::uint8_t>(word >> 8U)) + hex_byte(static_cast<std::uint8_t>(word & 0xFFU));
}

// Drops at most two leading zeros of the four digits: 1FF comes from "01FF", 7D from "007D", and
// zero stays "00".
std::string hex_number(std::uint16_t value) {
    const std::string digits = hex_word(value);
    std::size_t first = 0;
    while (first < 2 && digits[first] == '0') {
        ++first;
    }
    return digits.substr(first);
}

}  // namespace neldec_rendering
