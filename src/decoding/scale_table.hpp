#pragma once

// The library's own decoding step, shared by the block decoder and the
// encoder: one table lookup in place of the power function.
#include <array>
#include <cstddef>
#include <cstdint>

#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2::detail {

constexpr std::array<double, 64> reciprocals_of(const std::array<double, 64>& values) noexcept {
    std::array<double, 64> reciprocals{};
    for (std::size_t i = 0; i < reciprocals.size(); ++i) {
        reciprocals[i] = 1.0 / values[i];
    }
    return reciprocals;
}

// 1 / scales[i], close enough to find a mantissa from a value.
inline constexpr std::array<double, 64> reciprocal_scales = reciprocals_of(scales);

// The value of mantissa (already read as signed or unsigned) under the scale
// that the control byte's low six bits choose.
inline float scaled_value(unsigned control, std::int32_t mantissa) noexcept {
    return static_cast<float>(scales[control & scale_bits] * static_cast<double>(mantissa));
}

}  // namespace neldec::inline v2::detail
