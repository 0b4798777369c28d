#pragma once

// The block encoder's kernels, one for each instruction set, behind
// encode_values(), which takes the fastest that runs here.
#include <neldec/three_byte_encoding.hpp>

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "decodable_grids.hpp"
#include "kernels.hpp"

namespace neldec::inline v2::detail {

// The kernels with a block encoder of their own; the others take the
// portable loop.
inline constexpr std::array<Kernel, 2> encoder_kernels = {Kernel::portable, Kernel::avx512};

// encode_values() through the kernel named, for the tests and benchmarks to
// hold every kernel to the same results: the portable loop where that
// kernel does not run here or has no encoder.
std::size_t encode_values_with(Kernel kernel, std::span<const double> numbers, std::span<Encoding> encodings,
                               std::span<EncodeStatus> statuses, Rounding rounding) noexcept;
std::size_t encode_values_with(Kernel kernel, std::span<const float> numbers, std::span<Encoding> encodings,
                               std::span<EncodeStatus> statuses, Rounding rounding) noexcept;

// The AVX-512 kernel: encodes the first `count` numbers.
void encode_avx512(const double* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                   Rounding rounding) noexcept;
void encode_avx512(const float* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                   Rounding rounding) noexcept;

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
