#pragma once

// Hex texts as every program and the page show them, upper-case, from the
// library's writers.
#include <neldec/three_byte_value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace neldec_rendering {

// The three bytes, with the separator between them and the prefix before
// each: "7D 00 2D" (" "), "7D002D" (""), "7D,00,2D" (","), "0x7D, 0x00,
// 0x2D" (", " and "0x").
[[nodiscard]] std::string hex_text(neldec::Encoding e, std::string_view separator, std::string_view prefix = {});

// One byte's two digits: "2D".
[[nodiscard]] std::string hex_byte(std::uint8_t byte);
// A 16-bit word's four digits: "002D".
[[nodiscard]] std::string hex_word(std::uint16_t word);
// A number as few digits as it takes, but at least two: "7D", "1FF", "2345".
[[nodiscard]] std::string hex_number(std::uint16_t value);

}  // namespace neldec_rendering
