// The block encoder's AVX-512 kernel: the steps of encode_double(), eight
// numbers a step, without a branch. The tables are the one encoder's,
// gathered. A number whose decimal mantissa the first guess misses (the
// scalar encoder's rare correction) is encoded again by it alone.
#include "double_encoder.hpp"
#include "x86_targets.hpp"

#if NELDEC_X86_KERNELS
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "decodable_grids.hpp"

namespace neldec::inline v2::detail {
namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store, and gathers from the tables' bytes.

constexpr std::size_t step = 8;

NELDEC_AVX512_INLINE inline __m512i all(std::int64_t value) noexcept {
    return _mm512_set1_epi64(value);
}

// Gathers address the two sides' tables by byte: the side's offset, the
// table's within it, and the entry's. Unoptimised, GCC's gathers are
// macros that pass their mask of all lanes as a char.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
NELDEC_AVX512_INLINE inline __m256 side_floats(__m512i offsets) noexcept {
    return _mm512_i64gather_ps(offsets, static_cast<const void*>(sides.data()), 1);
}

NELDEC_AVX512_INLINE inline __m256i side_words(__m512i offsets) noexcept {
    return _mm512_i64gather_epi32(offsets, static_cast<const void*>(sides.data()), 1);
}

NELDEC_AVX512_INLINE inline __m512d table_entries(const std::array<double, 64>& table, __m512i index) noexcept {
    return _mm512_i64gather_pd(index, table.data(), 8);
}
#pragma GCC diagnostic pop

NELDEC_AVX512_INLINE inline __m512d reach_at(__m512i side, __m512i exponent) noexcept {
    const __m512i offset = _mm512_add_epi64(_mm512_add_epi64(side, all(offsetof(Side, reach))),
                                            _mm512_slli_epi64(_mm512_add_epi64(exponent, all(17)), 2));
    return _mm512_cvtps_pd(side_floats(offset));
}

// The float nearest to each lane, as a double: what decoding gives.
NELDEC_AVX512_INLINE inline __m512d as_float(__m512d x) noexcept {
    return _mm512_cvtps_pd(_mm512_cvtpd_ps(x));
}

// One end of a base's bracket: the value and where it lies on its grid.
struct Ends {
    __m512d value;
    __m512i exponent;
    __m512i mantissa;
};

// The number of trailing zero bits of each lane, which must not be 0: the
// exponent of its lowest set bit, read from that bit as a double.
NELDEC_AVX512_INLINE inline __m512i trailing_zeros(__m512i x) noexcept {
    const __m512i lowest = _mm512_and_si512(x, _mm512_sub_epi64(_mm512_setzero_si512(), x));
    return _mm512_sub_epi64(_mm512_srli_epi64(_mm512_castpd_si512(_mm512_cvtepi64_pd(lowest)), 52), all(1023));
}

// The canonical key of each lane's value in each base, as canonical_of()
// makes them: |mantissa| << 8 | control byte, the mantissa stripped of the
// zeros the exponent may take up; all ones where the base's candidate does
// not hold the value.
NELDEC_AVX512_INLINE inline __m512i canonical_key(const Ends& binary, const Ends& decimal, __m512d magnitude,
                                                  __m512i sign) noexcept {
    const __m512i tops = all(control_byte::valid);
    const __m512i zeros2 = _mm512_min_epi64(trailing_zeros(_mm512_or_si512(binary.mantissa, all(0x10000))),
                                            _mm512_sub_epi64(all(coarsest), binary.exponent));
    const __m512i key2 = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi64(_mm512_srlv_epi64(binary.mantissa, zeros2), 8), tops),
        _mm512_or_si512(_mm512_and_si512(_mm512_add_epi64(binary.exponent, zeros2), all(control_byte::exponent)),
                        sign));
    // A mantissa below 2^17 has four trailing decimal zeros at most.
    __m512i stripped = decimal.mantissa;
    __m512i zeros10 = _mm512_setzero_si512();
    const __m512i room = _mm512_sub_epi64(all(coarsest), decimal.exponent);
    for (int round = 0; round < 4; ++round) {
        const __m512i tenth = _mm512_srli_epi64(_mm512_mul_epu32(stripped, all(0xCCCCCCCD)), 35);
        const __m512i ten_tenths = _mm512_add_epi64(_mm512_slli_epi64(tenth, 3), _mm512_slli_epi64(tenth, 1));
        const __mmask8 takes = _mm512_cmpeq_epi64_mask(ten_tenths, stripped) & _mm512_cmplt_epi64_mask(zeros10, room);
        stripped = _mm512_mask_mov_epi64(stripped, takes, tenth);
        zeros10 = _mm512_mask_add_epi64(zeros10, takes, zeros10, all(1));
    }
    const __m512i key10 = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi64(stripped, 8), _mm512_or_si512(tops, all(control_byte::decimal_base))),
        _mm512_or_si512(_mm512_and_si512(_mm512_add_epi64(decimal.exponent, zeros10), all(control_byte::exponent)),
                        sign));
    const __m512i none = all(-1);
    return _mm512_min_epu64(
        _mm512_mask_mov_epi64(none, _mm512_cmp_pd_mask(binary.value, magnitude, _CMP_EQ_OQ), key2),
        _mm512_mask_mov_epi64(none, _mm512_cmp_pd_mask(decimal.value, magnitude, _CMP_EQ_OQ), key10));
}

// Eight numbers' encodings, each lane's three bytes from its low byte up,
// their statuses, and the lanes that the scalar encoder must take again.
struct Eight {
    __m512i bytes;
    __m512i statuses;
    __mmask8 again;
};

template <Rounding rounding>
NELDEC_AVX512_INLINE inline Eight encode_eight(__m512d x) noexcept {
    const __m512d inf = _mm512_set1_pd(std::numeric_limits<double>::infinity());
    const __mmask8 nan = _mm512_cmp_pd_mask(x, x, _CMP_UNORD_Q);
    const __mmask8 negative = _mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_LT_OQ);
    const __m512d a = _mm512_abs_pd(x);
    const __m512i bits = _mm512_castpd_si512(a);
    const __m512i side = _mm512_maskz_mov_epi64(negative, all(sizeof(Side)));
    const __m512i top = _mm512_mask_mov_epi64(all(sides[0].top), negative, all(sides[1].top));
    // The grids for the biased exponent, a byte each.
    const __m512i grid_offset = _mm512_add_epi64(_mm512_add_epi64(side, all(offsetof(Side, grids))),
                                                 _mm512_slli_epi64(_mm512_srli_epi64(bits, 52), 2));
    const __m512i grids = _mm512_cvtepu32_epi64(side_words(grid_offset));
    static_assert(sizeof(Grids) == 4 && offsetof(Grids, binary) == 0 && offsetof(Grids, shift) == 1 &&
                  offsetof(Grids, binary_beyond) == 2 && offsetof(Grids, decimal) == 3);

    // Base 2, as bracket_binary().
    const __m512i e2 = _mm512_srai_epi64(_mm512_slli_epi64(grids, 56), 56);
    const __m512i shift = _mm512_and_si512(_mm512_srli_epi64(grids, 8), all(0xFF));
    const __mmask8 binary_beyond = _mm512_test_epi64_mask(grids, all(0x10000));
    const __m512i significand =
        _mm512_or_si512(_mm512_and_si512(bits, all((std::int64_t{1} << 52) - 1)), all(std::int64_t{1} << 52));
    __m512i m2 = _mm512_and_si512(_mm512_srlv_epi64(significand, shift), all(0x1FFFF));
    const __mmask8 at_top = _mm512_cmpeq_epi64_mask(e2, all(coarsest)) & _mm512_cmpeq_epi64_mask(m2, top);
    const auto reached = static_cast<__mmask8>(~(binary_beyond | at_top));
    m2 = _mm512_mask_mov_epi64(m2, binary_beyond, top);
    const __m512d e2_double = _mm512_cvtepi64_pd(e2);
    const Ends low2{_mm512_scalef_pd(_mm512_cvtepi64_pd(m2), e2_double), e2, m2};
    const __m512i m2_up = _mm512_add_epi64(m2, all(1));
    const Ends high2{_mm512_mask_mov_pd(inf, reached, _mm512_scalef_pd(_mm512_cvtepi64_pd(m2_up), e2_double)), e2,
                     m2_up};

    // Base 10, as bracket_decimal().
    __m512i e = _mm512_srai_epi64(_mm512_slli_epi64(grids, 32), 56);
    e = _mm512_mask_add_epi64(e, _mm512_cmp_pd_mask(reach_at(side, e), a, _CMP_LE_OQ), e, all(1));
    e = _mm512_min_epi64(e, all(beyond));
    const __m512i exponent = _mm512_min_epi64(e, all(coarsest));
    const __m512i code =
        _mm512_or_si512(_mm512_and_si512(exponent, all(control_byte::exponent)), all(control_byte::decimal_base));
    const __m512d scale = table_entries(scales, code);
    const __m512d reciprocal = table_entries(reciprocal_scales, code);
    const __m512d top_double = _mm512_cvtepi64_pd(top);
    const __m512i m10 = _mm512_cvttpd_epi64(_mm512_min_pd(_mm512_mul_pd(a, reciprocal), top_double));
    const __m512i m10_up = _mm512_add_epi64(m10, all(1));
    const __m512d value = as_float(_mm512_mul_pd(scale, _mm512_cvtepi64_pd(m10)));
    const __m512d next = as_float(_mm512_mul_pd(scale, _mm512_cvtepi64_pd(m10_up)));
    const __mmask8 again = _mm512_cmp_pd_mask(value, a, _CMP_GT_OQ) |
                           (_mm512_cmp_pd_mask(next, a, _CMP_LE_OQ) & _mm512_cmplt_epi64_mask(m10, top));
    const __m512i finer_exponent = _mm512_sub_epi64(e, all(1));
    const __m512d finer = reach_at(side, finer_exponent);
    const __mmask8 on_grid = _mm512_cmp_pd_mask(value, finer, _CMP_GE_OQ);
    const Ends low10{_mm512_mask_mov_pd(finer, on_grid, value),
                     _mm512_mask_mov_epi64(finer_exponent, on_grid, exponent),
                     _mm512_mask_mov_epi64(top, on_grid, m10)};
    const Ends high10{_mm512_mask_mov_pd(inf, _mm512_cmple_epi64_mask(e, all(coarsest)), next), exponent, m10_up};

    // The value, as choose_value().
    const __m512d low = _mm512_max_pd(low2.value, low10.value);
    const __m512d high = _mm512_min_pd(high2.value, high10.value);
    __mmask8 take_high = 0;
    if constexpr (rounding == Rounding::down || rounding == Rounding::up) {
        const __mmask8 side_up = rounding == Rounding::down ? negative : static_cast<__mmask8>(~negative);
        take_high = side_up & _mm512_cmp_pd_mask(a, low, _CMP_GT_OQ);
    } else if constexpr (rounding == Rounding::nearest) {
        const __m512d beyond_end =
            _mm512_mask_mov_pd(_mm512_set1_pd(sides[0].beyond_end), negative, _mm512_set1_pd(sides[1].beyond_end));
        const __m512d middle = _mm512_mul_pd(_mm512_add_pd(low, _mm512_min_pd(high, beyond_end)), _mm512_set1_pd(0.5));
        take_high = _mm512_cmp_pd_mask(a, middle, _CMP_GT_OQ);
    }
    const __m512d magnitude = _mm512_mask_mov_pd(low, take_high, high);
    const Ends binary{_mm512_mask_mov_pd(low2.value, take_high, high2.value), e2,
                      _mm512_mask_mov_epi64(low2.mantissa, take_high, high2.mantissa)};
    const Ends decimal{_mm512_mask_mov_pd(low10.value, take_high, high10.value),
                       _mm512_mask_mov_epi64(low10.exponent, take_high, high10.exponent),
                       _mm512_mask_mov_epi64(low10.mantissa, take_high, high10.mantissa)};

    // The encoding, as canonical_of().
    const __m512i sign = _mm512_maskz_mov_epi64(negative, all(control_byte::signed_mantissa));
    const __m512i key = canonical_key(binary, decimal, magnitude, sign);
    const __m512i m = _mm512_srli_epi64(key, 8);
    const __m512i word = _mm512_and_si512(_mm512_mask_sub_epi64(m, negative, all(0x10000), m), all(0xFFFF));
    __m512i bytes = _mm512_or_si512(
        _mm512_and_si512(key, all(0xFF)),
        _mm512_or_si512(_mm512_and_si512(word, all(0xFF00)), _mm512_slli_epi64(_mm512_and_si512(word, all(0xFF)), 16)));
    bytes = _mm512_mask_mov_epi64(bytes, _mm512_cmp_pd_mask(magnitude, _mm512_setzero_pd(), _CMP_EQ_OQ),
                                  all(zero_encoding.control));
    const __mmask8 out_of_range = _mm512_cmp_pd_mask(magnitude, inf, _CMP_EQ_OQ);
    const auto failed = static_cast<__mmask8>(nan | out_of_range);
    bytes = _mm512_maskz_mov_epi64(static_cast<__mmask8>(~failed), bytes);
    __m512i statuses = _mm512_maskz_mov_epi64(out_of_range, all(static_cast<std::int64_t>(EncodeStatus::out_of_range)));
    statuses = _mm512_mask_mov_epi64(statuses, nan, all(static_cast<std::int64_t>(EncodeStatus::not_a_number)));
    return {bytes, statuses, static_cast<__mmask8>(again & ~nan)};
}

NELDEC_AVX512_INLINE inline __m512d load(const double* numbers) noexcept {
    return _mm512_loadu_pd(numbers);
}

NELDEC_AVX512_INLINE inline __m512d load(const float* numbers) noexcept {
    return _mm512_cvtps_pd(_mm256_loadu_ps(numbers));
}

static_assert(sizeof(Encoding) == 3 && sizeof(EncodeStatus) == 1);

template <Rounding rounding, typename Number>
NELDEC_AVX512_INLINE inline void encode_all(const Number* numbers, std::size_t count, Encoding* encodings,
                                            EncodeStatus* statuses) noexcept {
    // The three bytes of each of eight 32-bit lanes, packed.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26,
                                          28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* out = reinterpret_cast<std::uint8_t*>(encodings);
    std::size_t i = 0;
    for (; i + step <= count; i += step) {
        const Eight eight = encode_eight<rounding>(load(numbers + i));
        const __m256i packed = _mm256_permutexvar_epi8(pack, _mm512_cvtepi64_epi32(eight.bytes));
        // 32 bytes where they fit in the output, the step's 24 alone else.
        if (3 * i + 32 <= 3 * count) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * i), packed);
        } else {
            _mm256_mask_storeu_epi8(out + 3 * i, 0xFFFFFF, packed);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(statuses + i), _mm512_cvtepi64_epi8(eight.statuses));
        encode_lanes<rounding>(numbers, i, eight.again, encodings, statuses);
    }
    encode_each<rounding>(numbers, i, count, encodings, statuses);
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

}  // namespace

NELDEC_AVX512 void encode_avx512(const double* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                                 Rounding rounding) noexcept {
    in_mode(rounding, [&](auto mode) NELDEC_AVX512 { encode_all<mode.value>(numbers, count, encodings, statuses); });
}

NELDEC_AVX512 void encode_avx512(const float* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                                 Rounding rounding) noexcept {
    in_mode(rounding, [&](auto mode) NELDEC_AVX512 { encode_all<mode.value>(numbers, count, encodings, statuses); });
}

}  // namespace neldec::inline v2::detail

#endif
