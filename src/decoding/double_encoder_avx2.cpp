// The block encoder's AVX2 kernel: the AVX-512 kernel's steps, four numbers
// a step, with masks as lanes of all ones and the 64-bit operations AVX2
// lacks made from those it has. A number whose decimal mantissa the first
// guess misses is encoded again by the scalar encoder alone.
#include "double_encoder.hpp"
#include "x86_targets.hpp"

#if NELDEC_X86_KERNELS
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "decodable_grids.hpp"

namespace neldec::inline v2::detail {
namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store, and gathers from the tables' bytes.

constexpr std::size_t step = 4;

using Lanes = __m256i;  // four 64-bit integers, or four masks of all ones or 0

NELDEC_AVX2_INLINE inline Lanes all(std::int64_t value) noexcept {
    return _mm256_set1_epi64x(value);
}

NELDEC_AVX2_INLINE inline Lanes add(Lanes a, Lanes b) noexcept {
    return _mm256_add_epi64(a, b);
}

NELDEC_AVX2_INLINE inline Lanes sub(Lanes a, Lanes b) noexcept {
    return _mm256_sub_epi64(a, b);
}

NELDEC_AVX2_INLINE inline Lanes bits_and(Lanes a, Lanes b) noexcept {
    return _mm256_and_si256(a, b);
}

NELDEC_AVX2_INLINE inline Lanes bits_or(Lanes a, Lanes b) noexcept {
    return _mm256_or_si256(a, b);
}

NELDEC_AVX2_INLINE inline Lanes equal(Lanes a, Lanes b) noexcept {
    return _mm256_cmpeq_epi64(a, b);
}

// AVX2 compares 64-bit lanes by greater-than alone, and as signed integers, so the operands are
// swapped; a lane with its top bit set counts as negative here.
NELDEC_AVX2_INLINE inline Lanes less(Lanes a, Lanes b) noexcept {
    return _mm256_cmpgt_epi64(b, a);
}

// mask ? then : otherwise, lane by lane.
NELDEC_AVX2_INLINE inline Lanes select(Lanes mask, Lanes then, Lanes otherwise) noexcept {
    return _mm256_blendv_epi8(otherwise, then, mask);
}

// The blend looks at the top bit of each lane only, which a mask of all ones or 0 sets the same as
// the rest.
NELDEC_AVX2_INLINE inline __m256d select(Lanes mask, __m256d then, __m256d otherwise) noexcept {
    return _mm256_blendv_pd(otherwise, then, _mm256_castsi256_pd(mask));
}

NELDEC_AVX2_INLINE inline Lanes minimum(Lanes a, Lanes b) noexcept {
    return select(less(b, a), b, a);
}

template <int predicate>
NELDEC_AVX2_INLINE inline Lanes compare(__m256d a, __m256d b) noexcept {
    return _mm256_castpd_si256(_mm256_cmp_pd(a, b, predicate));
}

// A byte of each lane, sign-extended.
template <int byte>
NELDEC_AVX2_INLINE inline Lanes signed_byte(Lanes x) noexcept {
    // AVX2 has no arithmetic right shift for 64-bit lanes. Flipping bit 7 and taking 0x80 off
    // again extends the sign instead: 0xF0 becomes 0x70, then 0x70 - 0x80 = -16.
    const Lanes unsigned_byte = bits_and(_mm256_srli_epi64(x, 8 * byte), all(0xFF));
    return sub(_mm256_xor_si256(unsigned_byte, all(0x80)), all(0x80));
}

// Integers of magnitude below 2^51 as doubles, exactly: added to 1.5 *
// 2^52, each is the low bits of a double of that magnitude.
NELDEC_AVX2_INLINE inline __m256d as_double(Lanes x) noexcept {
    // The half in 1.5 keeps a negative x from borrowing out of the mantissa into the exponent
    // field.
    const double magic = 0x1.8p52;
    const Lanes magic_bits = _mm256_castpd_si256(_mm256_set1_pd(magic));
    return _mm256_sub_pd(_mm256_castsi256_pd(add(x, magic_bits)), _mm256_set1_pd(magic));
}

// Doubles from 0 to below 2^31, truncated.
NELDEC_AVX2_INLINE inline Lanes truncated(__m256d x) noexcept {
    return _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(x));
}

// m * 2^e for an exponent from -16 to 15.
NELDEC_AVX2_INLINE inline __m256d scaled(__m256d m, Lanes e) noexcept {
    // Adding the bias of 1023 and shifting by 52 builds the double 2^e directly, so the product is
    // exact for the short mantissas used here.
    return _mm256_mul_pd(m, _mm256_castsi256_pd(_mm256_slli_epi64(add(e, all(1023)), 52)));
}

// Rounds each lane to a float and widens it again, so that candidates are compared with the input
// as the values that decoding gives.
NELDEC_AVX2_INLINE inline __m256d as_float(__m256d x) noexcept {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// Unoptimised, GCC's gathers are macros that pass their mask of all lanes
// as a char.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
NELDEC_AVX2_INLINE inline __m256d side_floats(Lanes offsets) noexcept {
    // The offsets are in bytes, hence the gather's scale of 1; the cast only gives the pointer the
    // type the intrinsic takes.
    const auto* base = reinterpret_cast<const float*>(sides.data());
    return _mm256_cvtps_pd(_mm256_i64gather_ps(base, offsets, 1));
}

NELDEC_AVX2_INLINE inline Lanes side_words(Lanes offsets) noexcept {
    const auto* base = reinterpret_cast<const int*>(sides.data());
    // Zero extension keeps the upper half of each lane clear, so the byte fields can be shifted
    // and masked out of the 64-bit lane.
    return _mm256_cvtepu32_epi64(_mm256_i64gather_epi32(base, offsets, 1));
}

NELDEC_AVX2_INLINE inline __m256d table_entries(const std::array<double, 64>& table, Lanes index) noexcept {
    return _mm256_i64gather_pd(table.data(), index, 8);
}
#pragma GCC diagnostic pop

// The largest magnitude that a side's decimal grid of this exponent holds, its top mantissa
// scaled. Entry 0 belongs to exponent -17, so that the grid one finer than -16 can still be looked
// up; exponent 3 reads entry 20, at byte 80 of the table.
NELDEC_AVX2_INLINE inline __m256d reach_at(Lanes side, Lanes exponent) noexcept {
    return side_floats(add(add(side, all(offsetof(Side, reach))), _mm256_slli_epi64(add(exponent, all(17)), 2)));
}

// One end of a base's bracket around the magnitude: a value with the exponent and mantissa that
// make it. A high end's value is infinity where the base has nothing further up.
struct Ends {
    __m256d value;
    Lanes exponent;
    Lanes mantissa;
};

// The number of trailing zero bits of each lane, which is below 2^17 and
// not 0: the exponent of its lowest set bit, read from that bit as a float.
NELDEC_AVX2_INLINE inline Lanes trailing_zeros(Lanes x) noexcept {
    // Only the lowest set bit survives x & -x. For 12 that is 4, whose float has the exponent
    // field 129, and 129 - 127 = 2.
    const Lanes lowest = bits_and(x, sub(_mm256_setzero_si256(), x));
    const Lanes exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(lowest)), 23);
    return sub(bits_and(exponent, all(0xFF)), all(127));
}

// Builds each base's key with the mantissa above the control byte, then takes the smaller. The
// smaller stripped mantissa therefore wins, and the control byte decides between equal ones.
NELDEC_AVX2_INLINE inline Lanes canonical_key(const Ends& binary, const Ends& decimal, __m256d magnitude,
                                              Lanes sign) noexcept {
    // Bit 16 is set before counting because trailing_zeros() must not get 0; it also limits the
    // count to 16. The second limit stops the exponent from passing the coarsest.
    const Lanes valid = all(control_byte::valid);
    const Lanes zeros2 =
        minimum(trailing_zeros(bits_or(binary.mantissa, all(0x10000))), sub(all(coarsest), binary.exponent));
    const Lanes key2 = bits_or(bits_or(_mm256_slli_epi64(_mm256_srlv_epi64(binary.mantissa, zeros2), 8), valid),
                               bits_or(bits_and(add(binary.exponent, zeros2), all(control_byte::exponent)), sign));
    Lanes stripped = decimal.mantissa;
    Lanes zeros10 = _mm256_setzero_si256();
    const Lanes room = sub(all(coarsest), decimal.exponent);
    for (int round = 0; round < 4; ++round) {
        // Multiplying by 0xCCCCCCCD and shifting by 35 divides a 32-bit unsigned integer by ten,
        // rounding down. Ten times the result equals the mantissa only if it ended in a zero.
        const Lanes tenth = _mm256_srli_epi64(_mm256_mul_epu32(stripped, all(0xCCCCCCCD)), 35);
        const Lanes ten_tenths = add(_mm256_slli_epi64(tenth, 3), _mm256_slli_epi64(tenth, 1));
        // Once a round takes nothing, the later ones take nothing either, as neither the mantissa
        // nor the count has changed. With mantissa 1200 and room 1, the first round gives 120 and
        // the second stops at the limit.
        const Lanes takes = bits_and(equal(ten_tenths, stripped), less(zeros10, room));
        stripped = select(takes, tenth, stripped);
        zeros10 = sub(zeros10, takes);  // a mask is -1
    }
    const Lanes key10 =
        bits_or(bits_or(_mm256_slli_epi64(stripped, 8), bits_or(valid, all(control_byte::decimal_base))),
                bits_or(bits_and(add(decimal.exponent, zeros10), all(control_byte::exponent)), sign));
    // Keys are below 2^26: the largest signed integer stands for none.
    const Lanes none = all(std::numeric_limits<std::int64_t>::max());
    // The chosen magnitude may come from one base only, so a base whose candidate differs from it
    // must not compete, however small its key.
    return minimum(select(compare<_CMP_EQ_OQ>(binary.value, magnitude), key2, none),
                   select(compare<_CMP_EQ_OQ>(decimal.value, magnitude), key10, none));
}

// Each lane of bytes holds an encoding in its low 24 bits, first byte lowest, and each lane of
// statuses holds a status in its low byte. Bit i of again stands for lane i.
struct Four {
    Lanes bytes;
    Lanes statuses;
    unsigned again;  // a bit a lane
};

// Works on magnitudes: brackets each in base 2 and base 10, keeps the tighter bracket, picks an
// end by the rounding mode, and writes that end in its canonical form. Lanes flagged in again hold
// results that must be replaced.
template <Rounding rounding>
NELDEC_AVX2_INLINE inline Four encode_four(__m256d x) noexcept {
    const __m256d inf = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const Lanes nan = compare<_CMP_UNORD_Q>(x, x);
    // Negative zero is not less than zero, so it goes the way of positive zero; NaN compares false
    // here too.
    const Lanes negative = compare<_CMP_LT_OQ>(x, _mm256_setzero_pd());
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    const Lanes bits = _mm256_castpd_si256(a);
    const Lanes side = bits_and(negative, all(sizeof(Side)));
    const Lanes top = select(negative, all(sides[1].top), all(sides[0].top));
    // With the sign cleared, the top bits are the biased exponent alone, which selects a four-byte
    // entry of the side's grids.
    const Lanes grids =
        side_words(add(add(side, all(offsetof(Side, grids))), _mm256_slli_epi64(_mm256_srli_epi64(bits, 52), 2)));
    // The fields are taken from one 32-bit word by shifts, so their offsets must stay as they are:
    // offset 1 is bits 8 to 15, and so on.
    static_assert(sizeof(Grids) == 4 && offsetof(Grids, binary) == 0 && offsetof(Grids, shift) == 1 &&
                  offsetof(Grids, binary_beyond) == 2 && offsetof(Grids, decimal) == 3);

    // Base 2, as bracket_binary().
    const Lanes e2 = signed_byte<0>(grids);
    const Lanes shift = bits_and(_mm256_srli_epi64(grids, 8), all(0xFF));
    const Lanes binary_beyond = equal(bits_and(grids, all(0x10000)), all(0x10000));
    // A normal double leaves its leading one out of the stored bits, so it is put back as bit 52.
    const Lanes significand = bits_or(bits_and(bits, all((std::int64_t{1} << 52) - 1)), all(std::int64_t{1} << 52));
    // The shift drops what lies below the grid, which rounds the magnitude down. With e2 = -1 and
    // a shift of 49, 5.75 gives mantissa 11, so the bracket runs from 5.5 to 6.
    Lanes m2 = bits_and(_mm256_srlv_epi64(significand, shift), all(0x1FFFF));
    const Lanes at_top = bits_and(equal(e2, all(coarsest)), equal(m2, top));
    // The next mantissa up is no candidate past the top of the coarsest grid, so the high end
    // becomes infinity there.
    const Lanes reached = _mm256_andnot_si256(bits_or(binary_beyond, at_top), all(-1));
    m2 = select(binary_beyond, top, m2);
    const Ends low2{scaled(as_double(m2), e2), e2, m2};
    const Lanes m2_up = add(m2, all(1));
    const Ends high2{select(reached, scaled(as_double(m2_up), e2), inf), e2, m2_up};

    // Base 10, as bracket_decimal().
    Lanes e = signed_byte<3>(grids);
    // The table's exponent goes by the binary exponent alone, so a magnitude at or past that
    // grid's reach moves one grid coarser. The mask is -1, so subtracting it adds 1.
    e = sub(e, compare<_CMP_LE_OQ>(reach_at(side, e), a));
    e = minimum(e, all(beyond));
    // The exponent beyond has no scale, so the lookups use the coarsest, while e itself still
    // records that the range was passed.
    const Lanes exponent = minimum(e, all(coarsest));
    const Lanes code = bits_or(bits_and(exponent, all(control_byte::exponent)), all(control_byte::decimal_base));
    const __m256d scale = table_entries(scales, code);
    const __m256d reciprocal = table_entries(reciprocal_scales, code);
    // The minimum yields its second operand when the first is NaN, so NaN and infinity both become
    // top, which keeps truncated() within its range.
    const Lanes m10 = truncated(_mm256_min_pd(_mm256_mul_pd(a, reciprocal), as_double(top)));
    const Lanes m10_up = add(m10, all(1));
    const __m256d value = as_float(_mm256_mul_pd(scale, as_double(m10)));
    const __m256d next = as_float(_mm256_mul_pd(scale, as_double(m10_up)));
    // The guess is too high if its value exceeds a, too low if the next value does not. The double
    // 0.3 on a grid of 0.1 gives 3, but 3 tenths as a float are about 0.30000001, above a, so that
    // lane is encoded again.
    const Lanes again = bits_or(compare<_CMP_GT_OQ>(value, a), bits_and(compare<_CMP_LE_OQ>(next, a), less(m10, top)));
    const Lanes finer_exponent = sub(e, all(1));
    const __m256d finer = reach_at(side, finer_exponent);
    const Lanes on_grid = compare<_CMP_GE_OQ>(value, finer);
    // The finer grid's last value can lie closer below a than this grid's. If top were 32767, then
    // for 3276.9 on a grid of 1 the value is 3276, but the finer grid reaches 3276.7, which
    // becomes the low end.
    const Ends low10{select(on_grid, value, finer), select(on_grid, exponent, finer_exponent),
                     select(on_grid, m10, top)};
    const Ends high10{select(less(e, all(beyond)), next, inf), exponent, m10_up};

    // The value, as choose_value().
    const __m256d low = _mm256_max_pd(low2.value, low10.value);
    const __m256d high = _mm256_min_pd(high2.value, high10.value);
    Lanes take_high = _mm256_setzero_si256();
    if constexpr (rounding == Rounding::down || rounding == Rounding::up) {
        // Rounding down enlarges a negative magnitude, and rounding up a positive one. A number
        // equal to low is held exactly and stays there. Rounding toward zero leaves the mask at 0.
        const Lanes side_up = rounding == Rounding::down ? negative : _mm256_andnot_si256(negative, all(-1));
        take_high = bits_and(side_up, compare<_CMP_GT_OQ>(a, low));
    } else if constexpr (rounding == Rounding::nearest) {
        // An infinite high end would put the middle at infinity, so beyond_end takes its place in
        // the average. A number past that middle still takes the infinite end and is reported as
        // out of range.
        const __m256d beyond_end =
            select(negative, _mm256_set1_pd(sides[1].beyond_end), _mm256_set1_pd(sides[0].beyond_end));
        const __m256d middle = _mm256_mul_pd(_mm256_add_pd(low, _mm256_min_pd(high, beyond_end)), _mm256_set1_pd(0.5));
        // The comparison is strict, so a tie goes to the end nearer zero.
        take_high = compare<_CMP_GT_OQ>(a, middle);
    }
    const __m256d magnitude = select(take_high, high, low);
    // Both bases must take the same end that magnitude took, or canonical_key() would find no
    // match. The binary ends share one exponent; the decimal ones may not.
    const Ends binary{select(take_high, high2.value, low2.value), e2, select(take_high, high2.mantissa, low2.mantissa)};
    const Ends decimal{select(take_high, high10.value, low10.value), select(take_high, high10.exponent, low10.exponent),
                       select(take_high, high10.mantissa, low10.mantissa)};

    // The encoding, as canonical_of().
    const Lanes sign = bits_and(negative, all(control_byte::signed_mantissa));
    const Lanes key = canonical_key(binary, decimal, magnitude, sign);
    const Lanes m = _mm256_srli_epi64(key, 8);
    // A negative mantissa is stored as 16-bit two's complement: a magnitude of 1 becomes 0xFFFF.
    const Lanes word = bits_and(select(negative, sub(all(0x10000), m), m), all(0xFFFF));
    // The control byte comes first, then the mantissa's high byte, then its low one: word 0x1234
    // puts 0x12 in bits 8 to 15 and 0x34 in bits 16 to 23.
    Lanes bytes = bits_or(bits_and(key, all(0xFF)),
                          bits_or(bits_and(word, all(0xFF00)), _mm256_slli_epi64(bits_and(word, all(0xFF)), 16)));
    // Stripping a zero mantissa leaves an arbitrary exponent in the key, so zero takes its one
    // fixed encoding, as does a negative number rounded to zero.
    bytes = select(compare<_CMP_EQ_OQ>(magnitude, _mm256_setzero_pd()), all(zero_encoding.control), bytes);
    const Lanes out_of_range = compare<_CMP_EQ_OQ>(magnitude, inf);
    // Lanes without a result get three zero bytes, whatever their key came to.
    bytes = _mm256_andnot_si256(bits_or(nan, out_of_range), bytes);
    Lanes statuses = bits_and(out_of_range, all(static_cast<std::int64_t>(EncodeStatus::out_of_range)));
    statuses = select(nan, all(static_cast<std::int64_t>(EncodeStatus::not_a_number)), statuses);
    return {bytes, statuses,
            static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_andnot_si256(nan, again))))};
}

NELDEC_AVX2_INLINE inline __m256d load(const double* numbers) noexcept {
    return _mm256_loadu_pd(numbers);
}

// Widening a float to a double is exact, so both input types share all the steps that follow.
NELDEC_AVX2_INLINE inline __m256d load(const float* numbers) noexcept {
    return _mm256_cvtps_pd(_mm_loadu_ps(numbers));
}

static_assert(sizeof(Encoding) == 3 && sizeof(EncodeStatus) == 1);

template <Rounding rounding, typename Number>
NELDEC_AVX2_INLINE inline void encode_all(const Number* numbers, std::size_t count, Encoding* encodings,
                                          EncodeStatus* statuses) noexcept {
    // The low 32 bits of each lane, then their three bytes and the
    // statuses' one byte, packed.
    const __m256i low_words = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    // An index of -1 writes a zero byte, so the last four of the sixteen bytes are zeros.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i pack_statuses = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    auto* out = reinterpret_cast<std::uint8_t*>(encodings);
    std::size_t i = 0;
    for (; i + step <= count; i += step) {
        const Four four = encode_four<rounding>(load(numbers + i));
        const __m128i packed =
            _mm_shuffle_epi8(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(four.bytes, low_words)), pack);
        // 16 bytes where they fit in the output, the step's 12 alone else.
        if (3 * i + 16 <= 3 * count) {
            // The four zero bytes after the step's own twelve fall on encodings that a later step
            // or the final loop writes, so the steps must run upwards. With count 6 the first step
            // stores 16 of 18 bytes; with count 5 it must not.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), packed);
        } else {
            std::array<std::uint8_t, 16> bytes{};
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()), packed);
            std::memcpy(out + 3 * i, bytes.data(), 3 * step);
        }
        const int status_bytes = _mm_cvtsi128_si32(_mm_shuffle_epi8(
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(four.statuses, low_words)), pack_statuses));
        std::memcpy(statuses + i, &status_bytes, step);
        // This has to follow both stores, since it overwrites the flagged lanes' encodings and
        // statuses.
        encode_lanes<rounding>(numbers, i, four.again, encodings, statuses);
    }
    // Takes the last count % 4 numbers, or all of them when count is below 4.
    encode_each<rounding>(numbers, i, count, encodings, statuses);
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

}  // namespace

NELDEC_AVX2 void encode_avx2(const double* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                             Rounding rounding) noexcept {
    // The lambda is a function of its own, so it carries the NELDEC_AVX2 mark as well as the
    // function around it.
    in_mode(rounding, [&](auto mode) NELDEC_AVX2 { encode_all<mode.value>(numbers, count, encodings, statuses); });
}

NELDEC_AVX2 void encode_avx2(const float* numbers, std::size_t count, Encoding* encodings, EncodeStatus* statuses,
                             Rounding rounding) noexcept {
    in_mode(rounding, [&](auto mode) NELDEC_AVX2 { encode_all<mode.value>(numbers, count, encodings, statuses); });
}

}  // namespace neldec::inline v2::detail

#endif
