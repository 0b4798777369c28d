#pragma once

// What the converter page shows, as JSON texts made from the library alone:
// the page's module and the native fixture that its test checks it against
// both call these.
#include <cstdint>
#include <string>
#include <string_view>

namespace neldec_web {

// The answers for three bytes: the fields and their meanings, the mantissa
// as read, the exact product, the stored float's every digit, the rounding
// error, the shortest text, what neldec prints, and the neighbouring values.
[[nodiscard]] std::string explain_json(std::uint8_t control, std::uint8_t high, std::uint8_t low);

// A number's encoding under a rounding (0 nearest, 1 down, 2 up,
// 3 toward zero): the value, its canonical encoding and all the others, or
// a message saying why there is none.
[[nodiscard]] std::string encode_json(std::string_view number, int rounding);

}  // namespace neldec_web
