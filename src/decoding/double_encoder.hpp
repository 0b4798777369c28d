#pragma once

// The block encoder's kernels, one for each instruction set, behind
// encode_values(), which takes the fastest that runs here.
#include <neldec/three_byte_encoding.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <type_traits>

#include "decodable_grids.hpp"
#include "kernels.hpp"

namespace neldec::inline v2::detail {

// The kernels with a block encoder of their own; the others take the
// portable loop.
inline constexpr std::array<Kernel, 3> encoder_kernels = {Kernel::portable, Kernel::avx2, Kernel::avx512};

// encode_values() through the kernel named, for the tests and benchmarks to
// hold every kernel to the same results: the portable loop where that
// kernel does not run here or has no encoder.
std::size_t encode_values_with(Kernel kernel, std::span<const double> numbers, std::span<Encoding> encodings,
                               std::span<EncodeStatus> statuses, Rounding rounding) noexcept;
std::size_t encode_values_with(Kernel kernel, std::span<const float> numbers, std::span<Encoding> encodings,
                               std::span<EncodeStatus> statuses, Rounding rounding) noexcept;

// The vector kernels: each encodes the first `count` numbers.
void encode_avx2(const double* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                 Rounding rounding) noexcept;
void encode_avx2(const float* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                 Rounding rounding) noexcept;
void encode_avx512(const double* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                   Rounding rounding) noexcept;
void encode_avx512(const float* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                   Rounding rounding) noexcept;

// Numbers one at a time, as encode() takes them: from `first` to `count`,
// and those of the lanes set in `lanes` from `first` on, which a vector
// step leaves to it.
template <Rounding rounding, typename Number>
NELDEC_INLINE void encode_each(const Number* numbers, std::size_t first, std::size_t count, Encoding* encodings,
                               EncodeStatus* statuses) noexcept {
    for (std::size_t i = first; i < count; ++i) {
        const EncodeResult result = encode_double(static_cast<double>(numbers[i]), rounding);
        encodings[i] = result.encoding;
        statuses[i] = result.status;
    }
}

template <Rounding rounding, typename Number>
NELDEC_INLINE void encode_lanes(const Number* numbers, std::size_t first, unsigned lanes, Encoding* encodings,
                                EncodeStatus* statuses) noexcept {
    for (; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = first + static_cast<std::size_t>(std::countr_zero(lanes));
        encode_each<rounding>(numbers, at, at + 1, encodings, statuses);
    }
}

// Calls run(mode) with the rounding as a type, std::integral_constant, so
// that each mode's loop compiles to that mode's steps alone.
template <typename Run>
NELDEC_INLINE void in_mode(Rounding rounding, const Run& run) noexcept {
    switch (rounding) {
    case Rounding::down:
        return run(std::integral_constant<Rounding, Rounding::down>{});
    case Rounding::up:
        return run(std::integral_constant<Rounding, Rounding::up>{});
    case Rounding::toward_zero:
        return run(std::integral_constant<Rounding, Rounding::toward_zero>{});
    case Rounding::nearest:
    default:
        return run(std::integral_constant<Rounding, Rounding::nearest>{});
    }
}

}  // namespace neldec::inline v2::detail
