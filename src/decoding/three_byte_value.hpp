#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace neldec {

// A three-byte value is a control byte followed by a 16-bit mantissa:
//   value = mantissa * base ^ exponent, rounded to single precision.
// These are the fields of the control byte.
namespace control_byte {
inline constexpr std::uint8_t signed_mantissa = 0x80;  // mantissa is two's complement
inline constexpr std::uint8_t valid = 0x40;            // clear: nothing else is looked at
inline constexpr std::uint8_t decimal_base = 0x20;     // base 10 instead of 2
inline constexpr std::uint8_t exponent = 0x1F;         // five-bit two's complement, -16..15
}  // namespace control_byte

// The control byte's fields, read.
struct ControlFields {
    bool signed_mantissa;
    bool valid;
    bool decimal_base;
    int exponent;  // -16 to 15
};

[[nodiscard]] constexpr ControlFields read_control_byte(std::uint8_t control) noexcept {
    // Five-bit two's complement: the top bit weighs -16.
    const int low_bits = control & control_byte::exponent;
    return {(control & control_byte::signed_mantissa) != 0, (control & control_byte::valid) != 0,
            (control & control_byte::decimal_base) != 0,
            low_bits > control_byte::exponent / 2 ? low_bits - (control_byte::exponent + 1) : low_bits};
}

// The mantissa word as the control byte reads it: two's complement or unsigned.
[[nodiscard]] constexpr std::int32_t read_mantissa(std::uint8_t control, std::uint16_t word) noexcept {
    return (control & control_byte::signed_mantissa) != 0 ? std::int32_t{static_cast<std::int16_t>(word)}
                                                          : std::int32_t{word};
}

struct DecodeResult {
    bool valid;   // bit 6 of the control byte
    float value;  // the decoded number when valid, else 0
};

// Decodes the value whose control byte is the low byte of `control` and whose
// mantissa word is (high * 256 + low) modulo 0x10000. The inputs are argument
// values, not bytes: the control's upper byte is ignored and a low value above
// 0xFF carries into the high byte. Every valid result is finite and normal
// (or zero), and is the exact value correctly rounded to float.
[[nodiscard]] DecodeResult decode_three_byte_value(std::uint16_t control, std::uint16_t high,
                                                   std::uint16_t low) noexcept;

// Decodes packed records of three bytes each, control byte first, as
// neldec takes them: min(records.size() / 3, results.size()) of them, and
// returns that count. Each result is the one decode_three_byte_value gives.
// Reads and writes nothing outside the two spans; a trailing partial record
// is left alone.
[[nodiscard]] std::size_t decode_three_byte_values(std::span<const std::uint8_t> records,
                                                   std::span<DecodeResult> results) noexcept;

}  // namespace neldec
