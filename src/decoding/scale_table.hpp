#pragma once

// The library's own decoding step, shared by the block decoder and the
// encoder: one table lookup in place of the power function.
#include <array>
#include <cstddef>
#include <cstdint>

#include <neldec/three_byte_value.hpp>

namespace neldec::detail {

// base ^ exponent for the control byte's low six bits (decimal_base and
// exponent): entries 0-31 are 2^0..2^15 then 2^-16..2^-1, entries 32-63 the
// same exponents of ten. Each is the double nearest to the exact power, which
// is what glibc's pow returns; the tests hold every decoded float to exact
// rounding and to decode_three_byte_value.
inline constexpr std::array<double, 64> scales = {
    0x1p0,  0x1p1,  0x1p2,  0x1p3,   0x1p4,   0x1p5,   0x1p6,   0x1p7,   0x1p8,   0x1p9,   0x1p10, 0x1p11, 0x1p12,
    0x1p13, 0x1p14, 0x1p15, 0x1p-16, 0x1p-15, 0x1p-14, 0x1p-13, 0x1p-12, 0x1p-11, 0x1p-10, 0x1p-9, 0x1p-8, 0x1p-7,
    0x1p-6, 0x1p-5, 0x1p-4, 0x1p-3,  0x1p-2,  0x1p-1,  1e0,     1e1,     1e2,     1e3,     1e4,    1e5,    1e6,
    1e7,    1e8,    1e9,    1e10,    1e11,    1e12,    1e13,    1e14,    1e15,    1e-16,   1e-15,  1e-14,  1e-13,
    1e-12,  1e-11,  1e-10,  1e-9,    1e-8,    1e-7,    1e-6,    1e-5,    1e-4,    1e-3,    1e-2,   1e-1,
};

constexpr std::array<double, 64> reciprocals_of(const std::array<double, 64>& values) noexcept {
    std::array<double, 64> reciprocals{};
    for (std::size_t i = 0; i < reciprocals.size(); ++i) {
        reciprocals[i] = 1.0 / values[i];
    }
    return reciprocals;
}

// 1 / scales[i], close enough to find a mantissa from a value.
inline constexpr std::array<double, 64> reciprocal_scales = reciprocals_of(scales);

inline constexpr unsigned scale_bits = control_byte::decimal_base | control_byte::exponent;

// The value of mantissa (already read as signed or unsigned) under the scale
// that the control byte's low six bits choose.
inline float scaled_value(unsigned control, std::int32_t mantissa) noexcept {
    return static_cast<float>(scales[control & scale_bits] * static_cast<double>(mantissa));
}

}  // namespace neldec::detail
