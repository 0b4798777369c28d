#pragma once

#include <cstdint>

namespace neldec::inline v2 {

// Reads the leading run of hexadecimal digits (0-9, A-F, a-f) of `text` and
// returns the value of its last four digits: older digits are shifted out of
// the 16 bits. Anything else ends the number, so text without a leading digit
// (a null or empty text, "0x40" after its 0, "-1", " 40") yields what was read
// so far, often 0. Never fails and never reads past the first non-digit.
[[nodiscard]] std::uint16_t parse_hex_argument(const char* text) noexcept;

}  // namespace neldec::inline v2
