// The block decoders: the one-value decoder's results, many records at a
// time. On x86-64 processors with AVX2, records three or four bytes apart
// go eight a step, in any byte order; every other layout and machine takes
// the portable loops, which write each field and so hold on any byte order.
#include "block_decoder.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "scale_table.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NELDEC_HAVE_AVX2_KERNEL 1
#include <immintrin.h>
#else
#define NELDEC_HAVE_AVX2_KERNEL 0
#endif

namespace neldec::inline v2 {
namespace detail {
namespace {

// The scale for a whole control byte, 0 when the valid bit is clear: then
// the mantissa is kept non-negative, so the product is +0 as the one-value
// decoder's invalid result.
constexpr std::array<double, 256> scales_by_control() noexcept {
    std::array<double, 256> table{};
    for (std::size_t control = 0; control < table.size(); ++control) {
        table[control] = (control & control_byte::valid) != 0 ? scales[control & scale_bits] : 0.0;
    }
    return table;
}
constexpr std::array<double, 256> control_scales = scales_by_control();

// One record's value, without a branch: 0 for an invalid one.
inline float value_of(Encoding e) noexcept {
    const unsigned control = e.control;
    const unsigned word = mantissa_word(e);
    const unsigned negative = (control >> 7U) & (control >> 6U) & (word >> 15U);
    const auto mantissa = static_cast<std::int32_t>(word) - static_cast<std::int32_t>(negative << 16U);
    return static_cast<float>(control_scales[control] * static_cast<double>(mantissa));
}

inline std::uint8_t valid_flag(Encoding e) noexcept {
    return static_cast<std::uint8_t>((e.control >> 6U) & 1U);
}

// The loop for one byte order, which the compiler then reads as constants.
template <ByteOrder order, typename Write>
void decode_each(const std::uint8_t* bytes, std::size_t stride, std::size_t first, std::size_t count,
                 Write write) noexcept {
    for (std::size_t i = first; i < count; ++i) {
        write(i, read_record(bytes + i * stride, order));
    }
}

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

#if NELDEC_HAVE_AVX2_KERNEL
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store.

// A step of eight records is loaded as two 16-byte halves, the second
// ending where the step ends, so that no load passes it: records 0-3 lie
// in the first half, records 4-7 in the second. Each record spreads into a
// 32-bit lane: its control byte in one vector, its mantissa word (low byte
// first) in the other.
struct ShuffleBytes {
    std::array<std::int8_t, 32> control;
    std::array<std::int8_t, 32> word;
};

struct Shuffles {
    __m256i control;
    __m256i word;
};

constexpr bool kernel_takes(RecordLayout layout) noexcept {
    return layout.stride == 3 || layout.stride == 4;
}

std::size_t second_half_offset(std::size_t stride) noexcept {
    return 8 * stride - 16;
}

ShuffleBytes shuffle_bytes_for(RecordLayout layout) noexcept {
    // Where each field lies in a record, as read_record() says.
    constexpr std::array<std::uint8_t, 3> positions{0, 1, 2};
    const Encoding fields = read_record(positions.data(), layout.order);
    const std::array<std::uint8_t, 3> order_of{fields.control, fields.high, fields.low};
    ShuffleBytes shuffle{};
    shuffle.control.fill(-1);
    shuffle.word.fill(-1);
    const std::size_t second = 4 * layout.stride - second_half_offset(layout.stride);
    for (std::size_t lane = 0; lane < 8; ++lane) {
        const std::size_t start = (lane < 4 ? 0 : second) + layout.stride * (lane % 4);
        shuffle.control[4 * lane] = static_cast<std::int8_t>(start + order_of[0]);
        shuffle.word[4 * lane] = static_cast<std::int8_t>(start + order_of[2]);
        shuffle.word[4 * lane + 1] = static_cast<std::int8_t>(start + order_of[1]);
    }
    return shuffle;
}

__attribute__((target("avx2"), always_inline)) inline Shuffles shuffles_for(RecordLayout layout) noexcept {
    const ShuffleBytes bytes = shuffle_bytes_for(layout);
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.control.data())),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.word.data()))};
}

// Eight records' values, four in each half, and their valid flags, 0 or 1
// in 32-bit lanes.
struct Eight {
    __m128 low_values;
    __m128 high_values;
    __m256i valid;
};

__attribute__((target("avx2"), always_inline)) inline Eight decode_eight(const std::uint8_t* step,
                                                                         std::size_t second_half,
                                                                         const Shuffles& shuffles) noexcept {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(step + second_half),
                                              reinterpret_cast<const __m128i*>(step));
    const __m256i control = _mm256_shuffle_epi8(bytes, shuffles.control);
    const __m256i word = _mm256_shuffle_epi8(bytes, shuffles.word);
    const __m256i negative = _mm256_and_si256(
        _mm256_and_si256(_mm256_srli_epi32(control, 7), _mm256_srli_epi32(control, 6)), _mm256_srli_epi32(word, 15));
    const __m256i mantissa = _mm256_sub_epi32(word, _mm256_slli_epi32(negative, 16));
    // The masked gather, all lanes on, as the plain one leaves GCC 12 to warn
    // about its undefined source.
    const __m256d all_lanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    auto half_values = [&](__m128i c, __m128i m) __attribute__((target("avx2"), always_inline)) {
        const __m256d scale = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), control_scales.data(), c, all_lanes, 8);
        return _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_cvtepi32_pd(m)));
    };
    return {half_values(_mm256_castsi256_si128(control), _mm256_castsi256_si128(mantissa)),
            half_values(_mm256_extracti128_si256(control, 1), _mm256_extracti128_si256(mantissa, 1)),
            _mm256_and_si256(_mm256_srli_epi32(control, 6), _mm256_set1_epi32(1))};
}

// DecodeResults are stored as whole words: the valid flag in the low
// bytes, the value's bits in the high ones, which is this machine's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

__attribute__((target("avx2"))) std::size_t decode_eights_avx2(const std::uint8_t* bytes, RecordLayout layout,
                                                               std::size_t count, DecodeResult* results) noexcept {
    const Shuffles shuffles = shuffles_for(layout);
    const std::size_t second_half = second_half_offset(layout.stride);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Eight eight = decode_eight(bytes + layout.stride * i, second_half, shuffles);
        const __m128i low_valid = _mm256_castsi256_si128(eight.valid);
        const __m128i high_valid = _mm256_extracti128_si256(eight.valid, 1);
        auto* out = reinterpret_cast<__m128i*>(results + i);
        _mm_storeu_si128(out, _mm_unpacklo_epi32(low_valid, _mm_castps_si128(eight.low_values)));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(low_valid, _mm_castps_si128(eight.low_values)));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(high_valid, _mm_castps_si128(eight.high_values)));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(high_valid, _mm_castps_si128(eight.high_values)));
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t decode_eights_avx2(const std::uint8_t* bytes, RecordLayout layout,
                                                               std::size_t count, float* values,
                                                               std::uint8_t* valid) noexcept {
    const Shuffles shuffles = shuffles_for(layout);
    const std::size_t second_half = second_half_offset(layout.stride);
    // Byte 0 of each 32-bit lane, packed into the low four bytes of each half.
    const __m256i flag_bytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                                12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Eight eight = decode_eight(bytes + layout.stride * i, second_half, shuffles);
        _mm256_storeu_ps(values + i, _mm256_set_m128(eight.high_values, eight.low_values));
        const __m256i flags = _mm256_shuffle_epi8(eight.valid, flag_bytes);
        const __m128i packed = _mm_unpacklo_epi32(_mm256_castsi256_si128(flags), _mm256_extracti128_si256(flags, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(valid + i), packed);
    }
    return i;
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

// Records whose whole stride lies in the block, which the kernel's loads
// may read in full.
std::size_t whole_strides(std::size_t size, RecordLayout layout) noexcept {
    return size / layout.stride;
}

bool have_avx2() noexcept {
    return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

std::size_t decode_records_portably(std::span<const std::uint8_t> bytes, RecordLayout layout,
                                    std::span<DecodeResult> results) noexcept {
    const std::size_t count = std::min(record_count(bytes.size(), layout), results.size());
    decode_tail(bytes.data(), layout, 0, count, results.data());
    return count;
}

std::size_t decode_records_portably(std::span<const std::uint8_t> bytes, RecordLayout layout, std::span<float> values,
                                    std::span<std::uint8_t> valid) noexcept {
    const std::size_t count = std::min({record_count(bytes.size(), layout), values.size(), valid.size()});
    decode_tail(bytes.data(), layout, 0, count, values.data(), valid.data());
    return count;
}

}  // namespace detail

std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout,
                           std::span<DecodeResult> results) noexcept {
    const std::size_t count = std::min(record_count(bytes.size(), layout), results.size());
    std::size_t done = 0;
#if NELDEC_HAVE_AVX2_KERNEL
    if (detail::kernel_takes(layout) && detail::have_avx2()) {
        done = detail::decode_eights_avx2(bytes.data(), layout,
                                          std::min(count, detail::whole_strides(bytes.size(), layout)), results.data());
    }
#endif
    detail::decode_tail(bytes.data(), layout, done, count, results.data());
    return count;
}

std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout, std::span<float> values,
                           std::span<std::uint8_t> valid) noexcept {
    const std::size_t count = std::min({record_count(bytes.size(), layout), values.size(), valid.size()});
    std::size_t done = 0;
#if NELDEC_HAVE_AVX2_KERNEL
    if (detail::kernel_takes(layout) && detail::have_avx2()) {
        done = detail::decode_eights_avx2(bytes.data(), layout,
                                          std::min(count, detail::whole_strides(bytes.size(), layout)), values.data(),
                                          valid.data());
    }
#endif
    detail::decode_tail(bytes.data(), layout, done, count, values.data(), valid.data());
    return count;
}

std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<DecodeResult> results) noexcept {
    return decode_records(records, RecordLayout{}, results);
}

std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<float> values,
                                     std::span<std::uint8_t> valid) noexcept {
    return decode_records(records, RecordLayout{}, values, valid);
}

}  // namespace neldec::inline v2
