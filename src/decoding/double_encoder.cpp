// The encoder of doubles and floats: one at a time, and in blocks through
// the fastest kernel this processor runs.
#include "double_encoder.hpp"

#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bits.hpp"
#include "decodable_grids.hpp"
#include "kernels.hpp"

namespace neldec::inline v2 {
namespace detail {
namespace {

template <typename Number>
std::size_t encode_block(Kernel kernel, std::span<const Number> numbers, std::span<Encoding> encodings,
                         std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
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
    static_cast<void>(kernel);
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

namespace {

// A result put together in the two registers it is returned in. Built field
// by field, it went to the stack a byte at a time and was read back whole,
// a load the processor cannot forward from those stores: that wait was a
// third of a call.
struct [[gnu::packed]] Words {
    std::uint64_t first;   // the status and the value
    std::uint32_t second;  // the encoding
};

EncodeResult in_registers(const EncodeResult& r) noexcept {
    if constexpr (std::endian::native == std::endian::little && sizeof(EncodeResult) == sizeof(Words) &&
                  offsetof(EncodeResult, value) == 4 && offsetof(EncodeResult, encoding) == 8 &&
                  sizeof(EncodeStatus) == 1) {
        const Encoding e = r.encoding;
        const Words words{
            static_cast<std::uint64_t>(r.status) | std::uint64_t{detail::bit_cast<std::uint32_t>(r.value)} << 32U,
            std::uint32_t{e.control} | std::uint32_t{e.high} << 8U | std::uint32_t{e.low} << 16U};
        return detail::bit_cast<EncodeResult>(words);
    } else {
        return r;
    }
}

}  // namespace

EncodeResult encode(double number, Rounding rounding) noexcept {
    return in_registers(detail::encode_double(number, rounding));
}

EncodeResult encode(float number, Rounding rounding) noexcept {
    return in_registers(detail::encode_double(static_cast<double>(number), rounding));
}

std::size_t encode_values(std::span<const double> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return detail::encode_values_with(detail::fastest_kernel(), numbers, encodings, statuses, rounding);
}

std::size_t encode_values(std::span<const float> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return detail::encode_values_with(detail::fastest_kernel(), numbers, encodings, statuses, rounding);
}

}  // namespace neldec::inline v2
