// The block decoders: the one-value decoder's results, many records at a
// time. Records three or four bytes apart go through the fastest vector
// kernel this processor runs, in any byte order; every other layout and
// machine takes the portable loops, which write each field and so hold on
// any byte order.
#include "block_decoder.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels.hpp"

namespace neldec::inline v2 {
namespace detail {
namespace {

// The scale for a whole control byte, 0 when the valid bit is clear: then
// the mantissa is kept non-negative, so the product is +0 as the one-value
// decoder's invalid result.
constexpr std::array<double, 256> scales_by_control() noexcept {
    // Indexed by the whole control byte, so value_of needs neither a mask nor a validity test: 256
    // entries cover each value a uint8_t can take.
    std::array<double, 256> table{};
    for (std::size_t control = 0; control < table.size(); ++control) {
        // The mask drops the flag bits before indexing scales, so control bytes that differ only
        // outside scale_bits and are both valid share one scale.
        table[control] = (control & control_byte::valid) != 0 ? scales[control & scale_bits] : 0.0;
    }
    return table;
}
constexpr std::array<double, 256> control_scales = scales_by_control();

// One record's value, without a branch: 0 for an invalid one.
inline float value_of(Encoding e) noexcept {
    // Bit 15 of the word counts as a sign only when control bits 7 and 6 are both set; with bit 7
    // clear the word is unsigned, so 0xFFFE stays 65534. Bit 6 takes part because 0.0 times a
    // negative mantissa would give -0 for an invalid record.
    const unsigned control = e.control;
    const unsigned word = mantissa_word(e);
    const unsigned negative = (control >> 7U) & (control >> 6U) & (word >> 15U);
    // Two's complement by hand: with negative at 1, 0xFFFE becomes 65534 - 65536 = -2; with
    // negative at 0, nothing is subtracted.
    const auto mantissa = static_cast<std::int32_t>(word) - static_cast<std::int32_t>(negative << 16U);
    // The product is formed in double, which holds the mantissa exactly, and is narrowed to float
    // only at the end.
    return static_cast<float>(control_scales[control] * static_cast<double>(mantissa));
}

// Exactly 0 or 1, since callers may lay the flags over an array of bools. Bit 6 has to stay the
// bit that control_scales tests, or flag and value would disagree.
inline std::uint8_t valid_flag(Encoding e) noexcept {
    return static_cast<std::uint8_t>((e.control >> 6U) & 1U);
}

// The loop for one byte order, which the compiler then reads as constants.
template <ByteOrder order, typename Write>
void decode_each(const std::uint8_t* bytes, std::size_t stride, std::size_t first, std::size_t count,
                 Write write) noexcept {
    // The index counts from the start of the buffer, not from first, so write can use it directly
    // on the full result arrays. When first equals count, nothing is read or written.
    for (std::size_t i = first; i < count; ++i) {
        write(i, read_record(bytes + i * stride, order));
    }
}

// Turns the run-time order into a template argument once per call, which keeps the switch out of
// the loop.
template <typename Write>
void decode_each(const std::uint8_t* bytes, RecordLayout layout, std::size_t first, std::size_t count,
                 Write write) noexcept {
    switch (layout.order) {
    case ByteOrder::control_low_high:
        return decode_each<ByteOrder::control_low_high>(bytes, layout.stride, first, count, write);
    case ByteOrder::high_low_control:
        return decode_each<ByteOrder::high_low_control>(bytes, layout.stride, first, count, write);
    case ByteOrder::low_high_control:
        return decode_each<ByteOrder::low_high_control>(bytes, layout.stride, first, count, write);
    case ByteOrder::high_control_low:
        return decode_each<ByteOrder::high_control_low>(bytes, layout.stride, first, count, write);
    case ByteOrder::low_control_high:
        return decode_each<ByteOrder::low_control_high>(bytes, layout.stride, first, count, write);
    // Leaves the switch for the call below it, where a value outside the enumeration would end up
    // too.
    case ByteOrder::control_high_low:
        break;
    }
    decode_each<ByteOrder::control_high_low>(bytes, layout.stride, first, count, write);
}

void decode_tail(const std::uint8_t* bytes, RecordLayout layout, std::size_t first, std::size_t count,
                 DecodeResult* results) noexcept {
    decode_each(bytes, layout, first, count, [results](std::size_t i, Encoding e) {
        results[i] = {valid_flag(e) != 0, value_of(e)};
    });
}

void decode_tail(const std::uint8_t* bytes, RecordLayout layout, std::size_t first, std::size_t count, float* values,
                 std::uint8_t* valid) noexcept {
    decode_each(bytes, layout, first, count, [values, valid](std::size_t i, Encoding e) {
        values[i] = value_of(e);
        valid[i] = valid_flag(e);
    });
}

// Only the stride decides; the order is passed on to the kernel within the layout.
bool vector_kernel_takes(RecordLayout layout) noexcept {
    return layout.stride == 3 || layout.stride == 4;
}

}  // namespace

// Returns how many records were decoded, invalid ones included, which is limited by the shorter of
// input and results. The kernel reports how many records it finished from the front, and the
// portable loop does the rest: if it stops at 96 of 100, the tail writes 96 to 99.
std::size_t decode_records_with(Kernel kernel, std::span<const std::uint8_t> bytes, RecordLayout layout,
                                std::span<DecodeResult> results) noexcept {
    const std::size_t count = std::min(record_count(bytes.size(), layout), results.size());
    std::size_t done = 0;
    // runs_here must be asked before the switch, because a kernel's instructions may not exist on
    // this processor.
    if (vector_kernel_takes(layout) && runs_here(kernel)) {
        switch (kernel) {
#if NELDEC_X86_KERNELS
        case Kernel::avx2:
            done = decode_avx2(bytes.data(), bytes.size(), layout, count, results.data());
            break;
        case Kernel::avx512:
            done = decode_avx512(bytes.data(), bytes.size(), layout, count, results.data());
            break;
#endif
#if NELDEC_NEON_KERNELS
        case Kernel::neon:
            done = decode_neon(bytes.data(), bytes.size(), layout, count, results.data());
            break;
#endif
#if NELDEC_WASM_KERNELS
        case Kernel::wasm_simd:
            done = decode_wasm_simd(bytes.data(), bytes.size(), layout, count, results.data());
            break;
#endif
        // A kernel not built in leaves done at 0, so the tail decodes the whole input.
        default:
            break;
        }
    }
    decode_tail(bytes.data(), layout, done, count, results.data());
    return count;
}

// The same steps for separate value and flag arrays; the shortest of input, values and valid sets
// the count, so neither array is overrun.
std::size_t decode_records_with(Kernel kernel, std::span<const std::uint8_t> bytes, RecordLayout layout,
                                std::span<float> values, std::span<std::uint8_t> valid) noexcept {
    const std::size_t count = std::min({record_count(bytes.size(), layout), values.size(), valid.size()});
    std::size_t done = 0;
    if (vector_kernel_takes(layout) && runs_here(kernel)) {
        switch (kernel) {
#if NELDEC_X86_KERNELS
        case Kernel::avx2:
            done = decode_avx2(bytes.data(), bytes.size(), layout, count, values.data(), valid.data());
            break;
        case Kernel::avx512:
            done = decode_avx512(bytes.data(), bytes.size(), layout, count, values.data(), valid.data());
            break;
#endif
#if NELDEC_NEON_KERNELS
        case Kernel::neon:
            done = decode_neon(bytes.data(), bytes.size(), layout, count, values.data(), valid.data());
            break;
#endif
#if NELDEC_WASM_KERNELS
        case Kernel::wasm_simd:
            done = decode_wasm_simd(bytes.data(), bytes.size(), layout, count, values.data(), valid.data());
            break;
#endif
        default:
            break;
        }
    }
    // Must start at done: a lower start would repeat work, a higher one would leave gaps in both
    // arrays.
    decode_tail(bytes.data(), layout, done, count, values.data(), valid.data());
    return count;
}

}  // namespace detail

std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout,
                           std::span<DecodeResult> results) noexcept {
    return detail::decode_records_with(detail::fastest_kernel(), bytes, layout, results);
}

std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout, std::span<float> values,
                           std::span<std::uint8_t> valid) noexcept {
    return detail::decode_records_with(detail::fastest_kernel(), bytes, layout, values, valid);
}

// Tells which kernel decode_records asks for, not what a given call used: strides other than 3 and
// 4 take the portable loop whatever this says.
std::string_view block_decoder_kernel() noexcept {
    return detail::name_of(detail::fastest_kernel());
}

// Relies on RecordLayout's defaults describing packed three-byte records, so changing them changes
// what this reads.
std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<DecodeResult> results) noexcept {
    return decode_records(records, RecordLayout{}, results);
}

std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<float> values,
                                     std::span<std::uint8_t> valid) noexcept {
    return decode_records(records, RecordLayout{}, values, valid);
}

}  // namespace neldec::inline v2
