#pragma once

// The decodable values as grids, one for each base and exponent, and a
// magnitude's place among them: the values on either side of it, the one a
// rounding takes, and its canonical encoding. The encoders of text and of
// doubles share these steps, which are inlined into their loops.
#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bits.hpp"
#include "scale_table.hpp"
#include "small_build.hpp"

#if defined(__GNUC__)
#define NELDEC_INLINE [[gnu::always_inline]] inline
#else
#define NELDEC_INLINE inline
#endif

namespace neldec::inline v2::detail {

// The decodable values on one side of zero, as magnitudes: each base and
// exponent gives the grid mantissa * base^exponent, for mantissas from 0 to
// 65535 at and above zero and to 32768 below it (read as signed). Decoding
// rounds the same way on both sides, so a negative value is its magnitude
// negated.
inline constexpr int finest = -16;
inline constexpr int coarsest = 15;
inline constexpr int beyond = coarsest + 1;  // no grid of the base reaches so far

// The binary exponents where the decimal grids' reaches lie; outside, the
// answer is the finest grid or none.
inline constexpr int lowest_binary = -64;
inline constexpr int highest_binary = 70;

struct Grids {
    std::int8_t binary;   // the exponent of the finest binary grid reaching past 2^k
    std::uint8_t shift;   // what cuts a's significand to that grid's mantissa
    bool binary_beyond;   // no binary grid reaches past 2^k
    std::int8_t decimal;  // first_reaching for k
};

#if !NELDEC_SMALL
// For floor(log2(a)) = k: where the finest decimal grid reaching past 2^k
// ends, and the reciprocal of its scale, so that a's quotient by it waits
// for no other load.
struct DecimalGuess {
    double reach;
    double reciprocal;
};
#endif

struct Side {
    std::int32_t top;            // the largest mantissa
    int significant_bits_below;  // 15 for 65535, 14 for 2^15: see bracket_binary
    // How far each decimal grid reaches, top * 10^e rounded as decoding
    // rounds, at index e + 17 for e = -16..15; 0 before them and infinity
    // after. (The binary grids need no table: see bracket_binary.)
    std::array<float, 34> reach;
    // For floor(log2(a)) = k, at index k - lowest_binary: the finest decimal
    // grid that reaches past 2^k. The finest that reaches past a is it or the
    // next.
    std::array<std::int8_t, highest_binary - lowest_binary + 1> first_reaching;
#if !NELDEC_SMALL
    // The grids for each biased binary exponent of a double, so that the
    // loop looks them up instead of clamping: see bracket_binary and
    // bracket_decimal. The small build works them out instead.
    std::array<Grids, 2048> grids;
    std::array<DecimalGuess, highest_binary - lowest_binary + 1> guesses;
#endif
    float end;          // the largest magnitude, 10^15 * top
    float inner;        // the one below it
    double beyond_end;  // as far past the end as the inner one lies before it
};

constexpr unsigned code_of(int base, int exponent) noexcept {
    return (base != 0 ? control_byte::decimal_base : 0U) | (static_cast<unsigned>(exponent) & control_byte::exponent);
}

// mantissa * base^exponent as decoding gives it, for the six-bit code of
// the control byte's base and exponent.
inline constexpr float magnitude_of(unsigned code, std::int32_t mantissa) noexcept {
    return static_cast<float>(scales[code] * static_cast<double>(mantissa));
}

constexpr std::size_t reach_index(int exponent) noexcept {
    const int index = exponent + 17;  // as `reach` lays it out
    return static_cast<std::size_t>(index);
}

// The grids for a biased binary exponent of a double.
constexpr Grids grids_of(const Side& side, int biased) noexcept {
    const int k = biased - 1023;
    const int wanted = k - side.significant_bits_below;
    const int e = std::clamp(wanted, finest, coarsest);
    return {
        static_cast<std::int8_t>(e), static_cast<std::uint8_t>(std::clamp(52 - k + e, 0, 63)), wanted > coarsest,
        side.first_reaching[static_cast<std::size_t>(std::clamp(k, lowest_binary, highest_binary) - lowest_binary)]};
}

constexpr Side side_of(std::int32_t top) noexcept {
    Side side{};
    side.top = top;
    side.significant_bits_below = top == 65535 ? 15 : 14;
    side.reach[0] = 0;
    for (int e = finest; e <= coarsest; ++e) {
        side.reach[reach_index(e)] = magnitude_of(code_of(1, e), top);
    }
    side.reach[reach_index(beyond)] = std::numeric_limits<float>::infinity();
    for (int k = lowest_binary; k <= highest_binary; ++k) {
        double power = 1;
        for (int i = 0; i < k; ++i) {
            power *= 2;
        }
        for (int i = 0; i > k; --i) {
            power /= 2;
        }
        int e = finest;
        while (e < beyond && side.reach[reach_index(e)] <= power) {
            ++e;
        }
        side.first_reaching[static_cast<std::size_t>(k - lowest_binary)] = static_cast<std::int8_t>(e);
    }
#if !NELDEC_SMALL
    for (int biased = 0; biased < 2048; ++biased) {
        side.grids[static_cast<std::size_t>(biased)] = grids_of(side, biased);
    }
    for (std::size_t k = 0; k < side.guesses.size(); ++k) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse,cert-str34-c): a signed exponent, stored small
        const int e = side.first_reaching[k];
        side.guesses[k] = {side.reach[reach_index(e)], reciprocal_scales[code_of(1, std::min(e, coarsest))]};
    }
#endif
    side.end = magnitude_of(code_of(1, coarsest), top);
    side.inner = magnitude_of(code_of(1, coarsest), top - 1);
    side.beyond_end = side.end + (side.end - static_cast<double>(side.inner));
    return side;
}

// Indexed by the sign, so that choosing one takes no branch. Defined once,
// in decodable_grids.cpp.
extern const std::array<Side, 2> sides;

// One decodable magnitude and where it lies on its grid.
struct Candidate {
    float value = 0;
    int exponent = 0;  // of its base, which the candidate's place says
    std::int32_t mantissa = 0;
};

inline constexpr float none_above = std::numeric_limits<float>::infinity();

// The decodable magnitudes on either side of a magnitude a, from each base:
// ends[0][b] is the largest at or under a, ends[1][b] the smallest over it, or
// infinity.
struct Bracket {
    // ends[0] below, ends[1] above: indexed, so that choosing one takes no
    // branch.
    std::array<std::array<Candidate, 2>, 2> ends{};

    [[nodiscard]] float low() const noexcept {
        return std::max(ends[0][0].value, ends[0][1].value);
    }
    [[nodiscard]] float high() const noexcept {
        return std::min(ends[1][0].value, ends[1][1].value);
    }
    [[nodiscard]] bool has_high() const noexcept {
        return high() != none_above;
    }
};

// 1 for a grid that reaches past the magnitude, infinity for none: the value
// above, times it, is none_above for none, without a branch.
inline constexpr std::array<float, 2> above_if_reached = {1.0F, none_above};

// Base 2 in bits. The finest grid reaching past a in [2^k, 2^(k+1)) has
// e = k - 15 (k - 14 below zero, where the top mantissa is 2^15), so the
// value below a is a cut to 16 (or 15) significant bits, and the one above
// it one unit more, which decodes as a mantissa half as large at e + 1.
NELDEC_INLINE void bracket_binary(Bracket& b, const Side& side, double a, const Grids& g) noexcept {
    // NOLINTNEXTLINE(bugprone-signed-char-misuse,cert-str34-c): a signed exponent, stored small
    const int e = g.binary;
    const std::uint64_t significand =
        (detail::bit_cast<std::uint64_t>(a) & ((std::uint64_t{1} << 52U) - 1)) | std::uint64_t{1} << 52U;
    // The shift is at least 37 when a is not beyond; from 53 on, m is 0.
    auto m = static_cast<std::int32_t>(significand >> g.shift & 0x1FFFFU);
    // & rather than &&: which way it goes depends on the data.
    const unsigned at_top = static_cast<unsigned>(e == coarsest) & static_cast<unsigned>(m == side.top);
    const bool reached = (static_cast<unsigned>(!g.binary_beyond) & (at_top ^ 1U)) != 0;
    m = g.binary_beyond ? side.top : m;
    const unsigned code = code_of(0, e);
    b.ends[0][0] = {magnitude_of(code, m), e, m};
    b.ends[1][0] = {magnitude_of(code, m + 1) * above_if_reached[reached ? 0 : 1], e, m + 1};
}

// Base 10: the finest grid reaching past a from a table and one comparison,
// then the mantissa from a's quotient by its scale.
NELDEC_INLINE void bracket_decimal(Bracket& b, const Side& side, double a, const Grids& g, unsigned biased) noexcept {
    const std::array<float, 34>& reach = side.reach;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse,cert-str34-c): a signed exponent, stored small
    const int first = g.decimal;
#if NELDEC_SMALL
    static_cast<void>(biased);
    const bool past = reach[reach_index(first)] <= a;
    const int e = std::min(first + (past ? 1 : 0), beyond);
    const int exponent = std::min(e, coarsest);
    const unsigned code = code_of(1, exponent);
    auto m = static_cast<std::int32_t>(std::min(a * detail::reciprocal_scales[code], static_cast<double>(side.top)));
#else
    // The quotient by the first grid's scale, and a tenth of it for the
    // next grid, are both under way before the comparison says which.
    const DecimalGuess& guess = side.guesses[static_cast<std::size_t>(
        std::clamp(static_cast<int>(biased) - 1023, lowest_binary, highest_binary) - lowest_binary)];
    const bool past = guess.reach <= a;
    const int e = std::min(first + (past ? 1 : 0), beyond);
    const int exponent = std::min(e, coarsest);
    const unsigned code = code_of(1, exponent);
    const auto quotient = static_cast<std::uint32_t>(std::min(a * guess.reciprocal, 10.0 * side.top + 9));
    const std::uint32_t tenth = quotient / 10U;
    auto m = static_cast<std::int32_t>(
        std::min(static_cast<std::uint32_t>(side.top), past && first < coarsest ? tenth : quotient));
#endif
    float value = magnitude_of(code, m);
    float next = magnitude_of(code, m + 1);
    if (value > a || (next <= a && m < side.top)) {
        // Decoding rounds monotonically, so the guess is off by a step at
        // most; seldom at all.
        while (m > 0 && magnitude_of(code, m) > a) {
            --m;
        }
        while (m < side.top && magnitude_of(code, m + 1) <= a) {
            ++m;
        }
        value = magnitude_of(code, m);
        next = magnitude_of(code, m + 1);
    }
    // The grid below holds the coarser ones' values, but not its own top.
    const float finer = reach[reach_index(e - 1)];
    const bool on_grid = value >= finer;
    b.ends[0][1] = {on_grid ? value : finer, on_grid ? exponent : e - 1, on_grid ? m : side.top};
    b.ends[1][1] = {next * above_if_reached[e <= coarsest ? 0 : 1], exponent, m + 1};
}

NELDEC_INLINE Bracket bracket(double a, bool negative) noexcept {
    const Side& side = sides[negative ? 1 : 0];
    // By the biased exponent of a, floor(log2(a)) for a finite a > 0; for 0
    // and infinity it picks the finest grid or none, as it should.
    const auto biased = static_cast<unsigned>(detail::bit_cast<std::uint64_t>(a) >> 52U & 0x7FFU);
#if NELDEC_SMALL
    const Grids g = grids_of(side, static_cast<int>(biased));
#else
    const Grids& g = side.grids[biased];
#endif
    Bracket b;
    bracket_binary(b, side, a, g);
    bracket_decimal(b, side, a, g, biased);
    return b;
}

inline constexpr Encoding zero_encoding{control_byte::valid, 0, 0};

// The canonical encoding of a magnitude, from the candidates of a bracket
// that hold it: in each base, the coarsest exponent that holds the value
// gives its smallest |mantissa|; of the two bases, the smaller |mantissa|,
// then the smaller control byte.
NELDEC_INLINE Encoding canonical_of(const std::array<Candidate, 2>& candidates, float magnitude,
                                    bool negative) noexcept {
    if (magnitude == 0) {
        return zero_encoding;
    }
    const unsigned sign = negative ? control_byte::signed_mantissa : 0U;
    // Both keys, then the candidate that does not hold the value dropped:
    // which base holds it depends on the data, so no branch asks.
    const Candidate& binary = candidates[0];
    const auto m2 = static_cast<std::uint32_t>(binary.mantissa);
    const int e2 = binary.exponent;
    // The bit above the mantissas tells the compiler that m2 | it is not 0.
    const int zeros2 = std::min(std::countr_zero(m2 | 0x10000U), coarsest - e2);
    const std::uint32_t key2 =
        (m2 >> static_cast<unsigned>(zeros2)) << 8U | control_byte::valid | code_of(0, e2 + zeros2) | sign;
    const Candidate& decimal = candidates[1];
    auto stripped = static_cast<std::uint32_t>(decimal.mantissa);
    const int e10 = decimal.exponent;
    const int room = coarsest - e10;  // how far the exponent may rise
    int zeros10 = 0;
    // Most mantissas end in a digit other than 0.
    while (zeros10 < room && stripped % 10 == 0) {
        stripped /= 10;
        ++zeros10;
    }
    const std::uint32_t key10 = stripped << 8U | control_byte::valid | code_of(1, e10 + zeros10) | sign;
    // Which candidate holds the magnitude, by the bits: both are finite and
    // not negative, so equal bits are equal values.
    const auto bits = detail::bit_cast<std::uint32_t>(magnitude);
    const std::array<std::uint32_t, 2> keys = {
        key2 | (0U - static_cast<std::uint32_t>(detail::bit_cast<std::uint32_t>(binary.value) != bits)),
        key10 | (0U - static_cast<std::uint32_t>(detail::bit_cast<std::uint32_t>(decimal.value) != bits))};
    const std::uint32_t key = std::min(keys[0], keys[1]);
    const std::uint32_t m = key >> 8U;
    // The two's complement below zero, without a branch on the sign.
    const std::uint32_t flip = 0U - static_cast<std::uint32_t>(negative);
    const auto word = static_cast<std::uint16_t>((m ^ flip) - flip);
    return {static_cast<std::uint8_t>(key & 0xFFU), static_cast<std::uint8_t>(word >> 8U),
            static_cast<std::uint8_t>(word & 0xFFU)};
}

inline constexpr EncodeResult not_a_number{EncodeStatus::not_a_number, 0.0F, {0, 0, 0}};
inline constexpr EncodeResult out_of_range{EncodeStatus::out_of_range, 0.0F, {0, 0, 0}};

// A result put together in the two registers it is returned in. Built field
// by field, it went to the stack a byte at a time and was read back whole,
// a load the processor cannot forward from those stores: that wait was a
// third of a call to encode().
struct [[gnu::packed]] ResultWords {
    std::uint64_t first;   // the status and the value
    std::uint32_t second;  // the encoding
};

NELDEC_INLINE EncodeResult in_registers(EncodeStatus status, float value, Encoding e) noexcept {
    if constexpr (std::endian::native == std::endian::little && sizeof(EncodeResult) == sizeof(ResultWords) &&
                  offsetof(EncodeResult, value) == 4 && offsetof(EncodeResult, encoding) == 8 &&
                  sizeof(EncodeStatus) == 1) {
        const ResultWords words{
            static_cast<std::uint64_t>(status) | std::uint64_t{detail::bit_cast<std::uint32_t>(value)} << 32U,
            std::uint32_t{e.control} | std::uint32_t{e.high} << 8U | std::uint32_t{e.low} << 16U};
        EncodeResult result;  // NOLINT(cppcoreguidelines-pro-type-member-init): every byte is copied in
        std::memcpy(&result, &words, sizeof result);
        return result;
    } else {
        return {status, value, e};
    }
}

NELDEC_INLINE EncodeResult in_registers(const EncodeResult& r) noexcept {
    return in_registers(r.status, r.value, r.encoding);
}

// Rounds a number of the given sign and magnitude |x| to a decodable value.
// The bracket must hold |x|: low() <= |x| < high(). order(v) is the sign of
// |x| - v for a double v, exactly; it is asked about the values that decide
// (the value below, for an exact hit, or the midpoint of the two), each an
// exact double.
template <typename Order>
NELDEC_INLINE EncodeResult choose_value(const Bracket& b, bool negative, Rounding rounding,
                                        const Order& order) noexcept {
    const float low = b.low();
    const float high = b.high();
    bool take_high = false;
    if (rounding == Rounding::down || rounding == Rounding::up) {
        take_high = negative == (rounding == Rounding::down) && order(low) > 0;
    } else if (rounding != Rounding::toward_zero) {
        // Neighbouring floats are close enough that their midpoint is an
        // exact double. Past the end value, its reach is half the gap to its
        // inner neighbour. Halfway goes to the one nearer zero.
        const Side& side = sides[negative ? 1 : 0];
        take_high = order((low + std::min(static_cast<double>(high), side.beyond_end)) / 2) > 0;
    }
    const std::array<float, 2> ends = {low, high};
    const float magnitude = ends[take_high ? 1 : 0];
    if (magnitude == none_above) {
        return in_registers(out_of_range);
    }
    const Encoding e = canonical_of(b.ends[take_high ? 1 : 0], magnitude, negative);
    // The sign bit set below zero, but not for 0 itself: by the bits, as
    // the sign is the data's.
    const auto bits = detail::bit_cast<std::uint32_t>(magnitude);
    const auto sign = static_cast<std::uint32_t>(negative && bits != 0) << 31U;
    return in_registers(EncodeStatus::ok, detail::bit_cast<float>(bits | sign), e);
}

// A double, which is an exact binary fraction: its bracket holds it at
// once, and every comparison that decides its rounding is one of doubles.
NELDEC_INLINE EncodeResult encode_double(double number, Rounding rounding) noexcept {
    if (std::isnan(number)) {
        return in_registers(not_a_number);
    }
    const bool negative = number < 0;
    const double magnitude = std::fabs(number);
    const Bracket b = bracket(magnitude, negative);
    return choose_value(b, negative, rounding, [magnitude](double v) {
        return static_cast<int>(magnitude > v) - static_cast<int>(magnitude < v);
    });
}

}  // namespace neldec::inline v2::detail
