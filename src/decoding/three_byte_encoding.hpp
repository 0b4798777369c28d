#pragma once

// From a number to the three bytes that decode to it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace neldec {

// A three-byte value as neldec takes it: the control byte, then the
// mantissa's high and low bytes.
struct Encoding {
    std::uint8_t control;
    std::uint8_t high;
    std::uint8_t low;
};

// Which decodable value a number goes to when it is none itself. The
// decodable values are those decode_three_byte_value gives for a valid
// control byte.
enum class Rounding {
    nearest,      // the nearest; exactly halfway, the one nearer zero
    down,         // the largest at or below the number
    up,           // the smallest at or above it
    toward_zero,  // down for a number of zero or above, up for a negative one
};

enum class EncodeStatus {
    ok,
    not_a_number,  // the text is not a decimal number
    out_of_range,  // no decodable value fits the number and the rounding
};

// On success, the chosen value and its canonical encoding; otherwise value 0
// and the encoding {0, 0, 0}, whose valid bit is clear.
struct EncodeResult {
    EncodeStatus status;
    float value;
    Encoding encoding;
};

// Encodes the decimal number that the whole of `number` denotes:
//   [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
// with no blanks; anything else is not_a_number. The rounding works on the
// exact number, whatever its count of digits or its exponent. Under nearest
// the number is out_of_range when it lies beyond the largest (or the most
// negative) value by more than half the gap to that value's inner
// neighbour; the other modes fail only when no value lies on their side.
//
// The canonical encoding of a value has the smallest |mantissa| among its
// encodings, then the smallest control byte: 1 is 40 00 01, 0 is 40 00 00.
[[nodiscard]] EncodeResult encode_three_byte_value(std::string_view number,
                                                   Rounding rounding = Rounding::nearest) noexcept;

// No value has more encodings than zero, which has one for each of the 128
// valid control bytes.
inline constexpr std::size_t max_encodings = 128;

// Writes every encoding that decodes to `value` (compared as numbers, so -0
// is 0), in canonical order, and returns how many: 0 when none does.
[[nodiscard]] std::size_t encodings_of(float value, std::span<Encoding, max_encodings> out) noexcept;

// The decodable values next to `value`: the largest one below it and the
// smallest one above it, if there is one on that side.
[[nodiscard]] std::optional<float> next_decodable_below(float value) noexcept;
[[nodiscard]] std::optional<float> next_decodable_above(float value) noexcept;

}  // namespace neldec
