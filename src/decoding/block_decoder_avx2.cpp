// The block decoder's AVX2 kernel: eight records a step, in float where
// that rounds once and in double as the one-value decoder otherwise.
#include "block_decoder.hpp"

#if NELDEC_X86_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace neldec::inline v2::detail {
namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store.

// A step of eight records is loaded as two 16-byte halves, the second
// ending where the step ends, so that no load passes it: records 0-3 lie
// in the first half, records 4-7 in the second. Each record spreads into a
// 32-bit lane: its control byte into the top byte of one vector, so that
// each of its bits can be moved to the lane's sign bit in one shift; its
// mantissa word into the top half of the other, below which the control
// byte again is the lane's low byte, an index for tables.
struct ShuffleBytes {
    std::array<std::int8_t, 32> control;
    std::array<std::int8_t, 32> word;
    // For the double path: the control byte alone, the mantissa word alone.
    std::array<std::int8_t, 32> plain_control;
    std::array<std::int8_t, 32> plain_word;
};

struct Shuffles {
    __m256i control;
    __m256i word;
    __m256i plain_control;
    __m256i plain_word;
};

std::size_t second_half_offset(std::size_t stride) noexcept {
    return 8 * stride - 16;
}

ShuffleBytes shuffle_bytes_for(RecordLayout layout) noexcept {
    const FieldPositions at = field_positions(layout.order);
    const std::array<std::uint8_t, 3> order_of{at.control, at.high, at.low};
    ShuffleBytes shuffle{};
    shuffle.control.fill(-1);
    shuffle.word.fill(-1);
    shuffle.plain_control.fill(-1);
    shuffle.plain_word.fill(-1);
    const std::size_t second = 4 * layout.stride - second_half_offset(layout.stride);
    for (std::size_t lane = 0; lane < 8; ++lane) {
        const std::size_t start = (lane < 4 ? 0 : second) + layout.stride * (lane % 4);
        shuffle.control[4 * lane + 3] = static_cast<std::int8_t>(start + order_of[0]);
        shuffle.word[4 * lane] = static_cast<std::int8_t>(start + order_of[0]);
        shuffle.word[4 * lane + 2] = static_cast<std::int8_t>(start + order_of[2]);
        shuffle.word[4 * lane + 3] = static_cast<std::int8_t>(start + order_of[1]);
        shuffle.plain_control[4 * lane] = static_cast<std::int8_t>(start + order_of[0]);
        shuffle.plain_word[4 * lane] = static_cast<std::int8_t>(start + order_of[2]);
        shuffle.plain_word[4 * lane + 1] = static_cast<std::int8_t>(start + order_of[1]);
    }
    return shuffle;
}

__attribute__((target("avx2"), always_inline)) inline Shuffles shuffles_for(RecordLayout layout) noexcept {
    const ShuffleBytes bytes = shuffle_bytes_for(layout);
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.control.data())),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.word.data())),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.plain_control.data())),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.plain_word.data()))};
}

// Eight records' values, and their valid bits as the lanes' sign bits.
struct Eight {
    __m256 values;
    __m256 valid;
};

// The fields of eight records, one a 32-bit lane: the control byte as the
// top byte, the mantissa as the control byte's bit 7 reads it, and the
// control byte's valid bit and exponent, each moved to the sign bit.
struct Fields {
    __m256i control;
    __m256i index;
    __m256i mantissa;
    __m256 valid;
    __m256 exponent_top;
};

__attribute__((target("avx2"), always_inline)) inline Fields fields_of_eight(const std::uint8_t* step,
                                                                             std::size_t second_half,
                                                                             const Shuffles& shuffles) noexcept {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(step + second_half),
                                              reinterpret_cast<const __m128i*>(step));
    const __m256i control = _mm256_shuffle_epi8(bytes, shuffles.control);
    const __m256i word = _mm256_shuffle_epi8(bytes, shuffles.word);
    // Bit 7 chooses two's complement; an invalid record's value is set to
    // +0 later, whatever its mantissa.
    const __m256i mantissa = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_srli_epi32(word, 16)),
                                                                  _mm256_castsi256_ps(_mm256_srai_epi32(word, 16)),
                                                                  _mm256_castsi256_ps(control)));
    return {control, word, mantissa, _mm256_castsi256_ps(_mm256_slli_epi32(control, 1)),
            _mm256_castsi256_ps(_mm256_slli_epi32(control, 3))};
}

// Eight records in double, as the one-value decoder takes them, for every
// control byte: a table gives the scale, 0 when the valid bit is clear,
// when the mantissa is also kept non-negative so that the product is +0.
__attribute__((target("avx2"), always_inline)) inline Eight decode_in_double(const std::uint8_t* step,
                                                                             std::size_t second_half,
                                                                             const Shuffles& shuffles) noexcept {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(step + second_half),
                                              reinterpret_cast<const __m128i*>(step));
    const __m256i control = _mm256_shuffle_epi8(bytes, shuffles.plain_control);
    const __m256i word = _mm256_shuffle_epi8(bytes, shuffles.plain_word);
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
    return {_mm256_set_m128(half_values(_mm256_extracti128_si256(control, 1), _mm256_extracti128_si256(mantissa, 1)),
                            half_values(_mm256_castsi256_si128(control), _mm256_castsi256_si128(mantissa))),
            _mm256_castsi256_ps(_mm256_slli_epi32(control, 25))};
}

// The same product in float, where that rounds only once. The mantissa is
// exact as a float, and so are 2^e and 5^k for k up to 8; m * 2^e is exact,
// and 10^e = 2^e * 5^e, so that for a decimal exponent from -8 to 7
// (m * 2^e) * 5^e or (m * 2^e) / 5^-e is the exact product correctly
// rounded, as IEEE multiplication and division round. Lanes with other
// decimal exponents set their bits in `beyond`.
struct FloatValues {
    __m256 values;
    int beyond;
};

__attribute__((target("avx2"), always_inline)) inline FloatValues values_in_float(const Fields& fields) noexcept {
    // The exponent's five bits are the top of exponent_top: arithmetic
    // shifts give 2^e's exponent field, and its sign bit says e < 0.
    const __m256i exponent_top = _mm256_castps_si256(fields.exponent_top);
    const __m256 power_of_two =
        _mm256_castsi256_ps(_mm256_add_epi32(_mm256_srai_epi32(exponent_top, 4), _mm256_set1_epi32(127 << 23)));
    const __m256 scaled = _mm256_mul_ps(_mm256_cvtepi32_ps(fields.mantissa), power_of_two);
    // 5^|e| by the exponent's low three bits, the lanes' low bits.
    const __m256 fives_up = _mm256_setr_ps(1.0F, 5.0F, 25.0F, 125.0F, 625.0F, 3125.0F, 15625.0F, 78125.0F);
    const __m256 fives_down = _mm256_setr_ps(390625.0F, 78125.0F, 15625.0F, 3125.0F, 625.0F, 125.0F, 25.0F, 5.0F);
    const __m256 five = _mm256_blendv_ps(_mm256_permutevar8x32_ps(fives_up, fields.index),
                                         _mm256_permutevar8x32_ps(fives_down, fields.index), fields.exponent_top);
    const __m256 decimal = _mm256_castsi256_ps(_mm256_slli_epi32(fields.control, 2));
    const __m256 factor = _mm256_blendv_ps(_mm256_set1_ps(1.0F), five, decimal);
    const __m256 values =
        _mm256_blendv_ps(_mm256_mul_ps(scaled, factor), _mm256_div_ps(scaled, factor), fields.exponent_top);
    // Exponents from -8 to 7 are those whose top two bits are equal.
    const __m256 outside = _mm256_xor_ps(fields.exponent_top, _mm256_castsi256_ps(_mm256_slli_epi32(exponent_top, 1)));
    return {values, _mm256_movemask_ps(_mm256_and_ps(_mm256_and_ps(outside, decimal), fields.valid))};
}

template <typename Values>
__attribute__((target("avx2"), always_inline)) inline Eight valid_only(const Fields& fields, Values values) noexcept {
    // An invalid record's value is +0, as the one-value decoder's.
    return {_mm256_blendv_ps(_mm256_setzero_ps(), values, fields.valid), fields.valid};
}

// Steps taken in double once a step needs it: random records need it at
// two steps in three, and switching at each would cost a mispredicted
// branch a step.
constexpr std::size_t steps_in_double = 128;

// Each step's eight records go to store(i, eight).
template <typename Store>
__attribute__((target("avx2"), always_inline)) inline std::size_t decode_eights(const std::uint8_t* bytes,
                                                                                RecordLayout layout, std::size_t count,
                                                                                Store store) noexcept {
    const Shuffles shuffles = shuffles_for(layout);
    const std::size_t second_half = second_half_offset(layout.stride);
    std::size_t i = 0;
    while (i + 8 <= count) {
        const Fields fields = fields_of_eight(bytes + layout.stride * i, second_half, shuffles);
        const FloatValues in_float = values_in_float(fields);
        if (in_float.beyond == 0) [[likely]] {
            store(i, valid_only(fields, in_float.values));
            i += 8;
            continue;
        }
        const std::size_t end = std::min(count, i + 8 * steps_in_double);
        for (; i + 8 <= end; i += 8) {
            store(i, decode_in_double(bytes + layout.stride * i, second_half, shuffles));
        }
    }
    return i;
}

// DecodeResults are stored as whole words: the valid flag in the low
// bytes, the value's bits in the high ones, which is this machine's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

// Eight DecodeResults, records 0-3 and 4-7.
struct EightResults {
    __m256i low;
    __m256i high;
};

__attribute__((target("avx2"), always_inline)) inline EightResults results_of(const Eight& eight) noexcept {
    const __m256i flags = _mm256_srli_epi32(_mm256_castps_si256(eight.valid), 31);
    const __m256i values = _mm256_castps_si256(eight.values);
    // Within each 128-bit half: records 0, 1 then 2, 3 of that half.
    const __m256i first = _mm256_unpacklo_epi32(flags, values);
    const __m256i second = _mm256_unpackhi_epi32(flags, values);
    return {_mm256_permute2x128_si256(first, second, 0x20), _mm256_permute2x128_si256(first, second, 0x31)};
}

// Eight valid flags, 0 or 1 a byte, for each mask of eight valid bits, in
// this machine's byte order.
constexpr std::array<std::uint64_t, 256> flags_by_mask() noexcept {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t mask = 0; mask < table.size(); ++mask) {
        for (std::size_t record = 0; record < 8; ++record) {
            table[mask] |= std::uint64_t{(mask >> record) & 1U} << (8 * record);
        }
    }
    return table;
}
constexpr std::array<std::uint64_t, 256> flag_bytes = flags_by_mask();

__attribute__((target("avx2"), always_inline)) inline std::uint64_t flags_of(const Eight& eight) noexcept {
    return flag_bytes[static_cast<unsigned>(_mm256_movemask_ps(eight.valid))];
}

__attribute__((target("avx2"))) std::size_t decode_eights_avx2(const std::uint8_t* bytes, RecordLayout layout,
                                                               std::size_t count, DecodeResult* results) noexcept {
    return decode_eights(
        bytes, layout,
        count, [results](std::size_t i, const Eight& eight) __attribute__((target("avx2"), always_inline)) {
            const EightResults out = results_of(eight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + i), out.low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + i + 4), out.high);
        });
}

__attribute__((target("avx2"))) std::size_t decode_eights_avx2(const std::uint8_t* bytes, RecordLayout layout,
                                                               std::size_t count, float* values,
                                                               std::uint8_t* valid) noexcept {
    return decode_eights(
        bytes, layout, count,
        [ values, valid ](std::size_t i, const Eight& eight) __attribute__((target("avx2"), always_inline)) {
            _mm256_storeu_ps(values + i, eight.values);
            const std::uint64_t flags = flags_of(eight);
            std::memcpy(valid + i, &flags, sizeof flags);
        });
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

}  // namespace

__attribute__((target("avx2"))) std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size,
                                                        RecordLayout layout, std::size_t count,
                                                        DecodeResult* results) noexcept {
    // A step's loads read its records' whole strides.
    return decode_eights_avx2(bytes, layout, std::min(count, size / layout.stride), results);
}

__attribute__((target("avx2"))) std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size,
                                                        RecordLayout layout, std::size_t count, float* values,
                                                        std::uint8_t* valid) noexcept {
    return decode_eights_avx2(bytes, layout, std::min(count, size / layout.stride), values, valid);
}

}  // namespace neldec::inline v2::detail

#endif
