// decode_three_byte_values: the one-value decoder's results, many records
// at a time. x86-64 processors with AVX2 take eight records a step; every
// other machine takes the portable loop.
#include "block_decoder.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bits.hpp"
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

// The results are stored as whole words: the valid flag in the low bytes,
// the value's bits in the high ones.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

#if NELDEC_HAVE_AVX2_KERNEL
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store.
__attribute__((target("avx2"))) std::size_t decode_eights_avx2(const std::uint8_t* records, DecodeResult* results,
                                                               std::size_t count) noexcept {
    // Records 0-3 lie in the first 12 bytes of the step, 4-7 in bytes 12-23,
    // read as bytes 4-15 of a load at offset 8 so that no load passes the
    // step's end. Each record spreads into a 32-bit lane: its control byte,
    // and its mantissa word with the low byte first.
    const __m256i control_bytes = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 4, -1,
                                                   -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1);
    const __m256i word_bytes = _mm256_setr_epi8(2, 1, -1, -1, 5, 4, -1, -1, 8, 7, -1, -1, 11, 10, -1, -1, 6, 5, -1, -1,
                                                9, 8, -1, -1, 12, 11, -1, -1, 15, 14, -1, -1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256d all_lanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint8_t* step = records + 3 * i;
        const __m256i bytes =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(step + 8), reinterpret_cast<const __m128i*>(step));
        const __m256i control = _mm256_shuffle_epi8(bytes, control_bytes);
        const __m256i word = _mm256_shuffle_epi8(bytes, word_bytes);
        const __m256i negative =
            _mm256_and_si256(_mm256_and_si256(_mm256_srli_epi32(control, 7), _mm256_srli_epi32(control, 6)),
                             _mm256_srli_epi32(word, 15));
        const __m256i mantissa = _mm256_sub_epi32(word, _mm256_slli_epi32(negative, 16));
        const __m256i valid = _mm256_and_si256(_mm256_srli_epi32(control, 6), one);

        auto* out = reinterpret_cast<__m128i*>(results + i);
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
            const __m128i c = half == 0 ? _mm256_castsi256_si128(control) : _mm256_extracti128_si256(control, 1);
            const __m128i m = half == 0 ? _mm256_castsi256_si128(mantissa) : _mm256_extracti128_si256(mantissa, 1);
            const __m128i v = half == 0 ? _mm256_castsi256_si128(valid) : _mm256_extracti128_si256(valid, 1);
            // The masked form, all lanes on, as the plain one leaves GCC 12 to
            // warn about its undefined source.
            const __m256d scale = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), control_scales.data(), c, all_lanes, 8);
            const __m128i value = _mm_castps_si128(_mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_cvtepi32_pd(m))));
            _mm_storeu_si128(out + 2 * half, _mm_unpacklo_epi32(v, value));
            _mm_storeu_si128(out + 2 * half + 1, _mm_unpackhi_epi32(v, value));
        }
    }
    return i;
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
#endif

}  // namespace

namespace {

// One record's value, without a branch: 0 for an invalid one.
inline float value_of(Encoding e) noexcept {
    const unsigned control = e.control;
    const unsigned word = mantissa_word(e);
    const unsigned negative = (control >> 7U) & (control >> 6U) & (word >> 15U);
    const auto mantissa = static_cast<std::int32_t>(word) - static_cast<std::int32_t>(negative << 16U);
    return static_cast<float>(control_scales[control] * static_cast<double>(mantissa));
}

}  // namespace

void decode_records_portably(const std::uint8_t* records, DecodeResult* results, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const Encoding e{records[3 * i], records[3 * i + 1], records[3 * i + 2]};
        results[i] = {(e.control & control_byte::valid) != 0, value_of(e)};
    }
}

}  // namespace detail

std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<DecodeResult> results) noexcept {
    const std::size_t count = std::min(records.size() / 3, results.size());
    std::size_t done = 0;
#if NELDEC_HAVE_AVX2_KERNEL
    if (__builtin_cpu_supports("avx2")) {
        done = detail::decode_eights_avx2(records.data(), results.data(), count);
    }
#endif
    detail::decode_records_portably(records.data() + 3 * done, results.data() + done, count - done);
    return count;
}

std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<float> values,
                                     std::span<std::uint8_t> valid) noexcept {
    return decode_records(records, RecordLayout{}, values, valid);
}

std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout,
                           std::span<DecodeResult> results) noexcept {
    if (layout.order == ByteOrder::control_high_low && layout.stride == 3) {
        return decode_three_byte_values(bytes, results);
    }
    const std::size_t count = std::min(record_count(bytes.size(), layout), results.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Encoding e = read_record(bytes.data() + i * layout.stride, layout.order);
        results[i] = {(e.control & control_byte::valid) != 0, detail::value_of(e)};
    }
    return count;
}

std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout, std::span<float> values,
                           std::span<std::uint8_t> valid) noexcept {
    const std::size_t count = std::min({record_count(bytes.size(), layout), values.size(), valid.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const Encoding e = read_record(bytes.data() + i * layout.stride, layout.order);
        values[i] = detail::value_of(e);
        valid[i] = static_cast<std::uint8_t>((e.control >> 6U) & 1U);
    }
    return count;
}

}  // namespace neldec::inline v2
