#pragma once

// Everything nelfp writes: standard output through a buffer of its own,
// checked before a zero status, and messages on standard error.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace nelfp {

inline constexpr int status_trouble = 2;

void write_out(std::string_view text);
void write_out(char c);
// Two upper-case hex digits.
void write_hex_byte(std::uint8_t byte);

// Writes the buffer out and closes standard output. Returns `status`, or
// status_trouble after writing "nelfp: write error: <reason>" to standard
// error when anything written was lost.
[[nodiscard]] int finish_output(int status);

// "nelfp: " and the parts, then a line end, on standard error.
void complain(std::initializer_list<std::string_view> parts);

}  // namespace nelfp
