// The encoder of doubles and floats: one at a time, and in blocks through
// the fastest kernel this processor runs.
#include "double_encoder.hpp"

#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <cstddef>
#include <span>

#include "decodable_grids.hpp"
#include "kernels.hpp"

namespace neldec::inline v2 {
namespace detail {
namespace {

// `kernel` is a request: one that is not compiled in or does not run on this processor falls
// through to the portable loop, not to the next best kernel.
template <typename Number>
std::size_t encode_block(Kernel kernel, std::span<const Number> numbers, std::span<Encoding> encodings,
                         std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    // The shortest span sets the count, so no kernel is asked to go past the end of the others.
    const std::size_t count = std::min({numbers.size(), encodings.size(), statuses.size()});
#if NELDEC_X86_KERNELS
    if (kernel == Kernel::avx512 && runs_here(kernel)) {
        encode_avx512(numbers.data(), count, encodings.data(), statuses.data(), rounding);
        return count;
    }
    if (kernel == Kernel::avx2 && runs_here(kernel)) {
        encode_avx2(numbers.data(), count, encodings.data(), statuses.data(), rounding);
        return count;
    }
#endif
    // Without the x86 kernels nothing else uses the parameter.
    static_cast<void>(kernel);
    // `mode.value` is a template argument, so the rounding is chosen once, before the loop, rather
    // than for each number.
    in_mode(rounding,
            [&](auto mode) { encode_each<mode.value>(numbers.data(), 0, count, encodings.data(), statuses.data()); });
    return count;
}

}  // namespace

std::size_t encode_values_with(Kernel kernel, std::span<const double> numbers, std::span<Encoding> encodings,
                               std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return encode_block(kernel, numbers, encodings, statuses, rounding);
}

std::size_t encode_values_with(Kernel kernel, std::span<const float> numbers, std::span<Encoding> encodings,
                               std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return encode_block(kernel, numbers, encodings, statuses, rounding);
}

}  // namespace detail

// An infinity needs no special case: its bracket has no upper value, so rounding toward zero gives
// the largest magnitude and rounding to nearest gives out_of_range.
EncodeResult encode(double number, Rounding rounding) noexcept {
    return detail::encode_double(number, rounding);
}

// Widening a float to double is exact, so the number is still rounded only once.
EncodeResult encode(float number, Rounding rounding) noexcept {
    return detail::encode_double(static_cast<double>(number), rounding);
}

// Returns how many numbers were taken, which is fewer than `numbers` holds when an output span is
// shorter. Each number's own outcome is in `statuses`.
std::size_t encode_values(std::span<const double> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return detail::encode_values_with(detail::fastest_kernel(), numbers, encodings, statuses, rounding);
}

// The floats reach the kernel as floats, with no widened copy made here.
std::size_t encode_values(std::span<const float> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return detail::encode_values_with(detail::fastest_kernel(), numbers, encodings, statuses, rounding);
}

}  // namespace neldec::inline v2
