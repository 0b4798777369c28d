#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "bits.hpp"
#include "decimal_number.hpp"
#include "decodable_grids.hpp"
#include "encoding_paths.hpp"
#include "exact_decimal.hpp"

// The text encoder's steps are inlined into each entry point, so that a
// text's path makes no call of its own between its reading and its
// rounding; the small build keeps one copy of them.
#if NELDEC_SMALL
#define NELDEC_TEXT_STEP inline
#else
#define NELDEC_TEXT_STEP NELDEC_INLINE
#endif

namespace neldec::inline v2 {
namespace {

using detail::Bracket;
using detail::bracket;
using detail::Candidate;
using detail::canonical_of;
using detail::choose_value;
using detail::code_of;
using detail::DecimalNumber;
using detail::not_a_number;
using detail::zero_encoding;

// Moves a bracket found from an approximation of |x| until it holds |x|.
template <typename Order>
void settle_bracket(Bracket& b, bool negative, const Order& order) noexcept {
    while (b.low() > 0 && order(b.low()) < 0) {
        b = bracket(std::nextafter(static_cast<double>(b.low()), 0.0), negative);
    }
    while (b.has_high() && order(b.high()) >= 0) {
        b = bracket(b.high(), negative);
    }
}

// Texts: the sign of |x| - v, exactly, for a decimal number x.

// Every digit of v against the number's, when nothing cheaper settles it.
int compare_digits(double v, const DecimalNumber& number) noexcept {
    const detail::Decimal decimal = detail::exact_decimal(v);
    if (decimal.exponent != number.exponent) {
        return decimal.exponent > number.exponent ? -1 : 1;
    }
    std::size_t at = 0;
    const std::string_view digits = number.digits;
    for (int i = 0; i < decimal.count; ++i) {
        while (at < digits.size() && digits[at] == '.') {
            ++at;
        }
        if (at == digits.size()) {
            return -1;  // the decimal's last digit is not 0
        }
        const char mine = decimal.digits[static_cast<std::size_t>(i)];
        if (mine != digits[at]) {
            return mine > digits[at] ? -1 : 1;
        }
        ++at;
    }
    for (; at < digits.size(); ++at) {
        if (digits[at] != '0' && digits[at] != '.') {
            return 1;
        }
    }
    return 0;
}

#if defined(__SIZEOF_INT128__)
#define NELDEC_HAVE_WIDE_INTEGERS 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // a GCC and clang extension, which the #if asks for
using Wide = unsigned __int128;
#pragma GCC diagnostic pop

constexpr std::array<std::uint64_t, 28> powers_of(std::uint64_t base) noexcept {
    std::array<std::uint64_t, 28> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) {
        powers[i] = powers[i - 1] * base;
    }
    return powers;
}

constexpr std::array<std::uint64_t, 28> powers_of_five = powers_of(5);

// The sign of l * 2^s - r, for l and r below 2^127 and not 0.
int compare_shifted(Wide l, int s, Wide r) noexcept {
    constexpr Wide all = ~Wide{0};
    if (s >= 0) {
        if (s >= 127 || l > (all >> static_cast<unsigned>(s))) {
            return 1;
        }
        l <<= static_cast<unsigned>(s);
    } else {
        if (-s >= 127 || r > (all >> static_cast<unsigned>(-s))) {
            return -1;
        }
        r <<= static_cast<unsigned>(-s);
    }
    return l > r ? 1 : (l < r ? -1 : 0);
}

// The sign of m * 10^k - v in integers: v = q * 2^p, 10^k = 5^k * 2^k.
int compare_small(std::uint64_t m, int k, double v) noexcept {
    const auto bits = detail::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<int>(bits >> 52U);
    const std::uint64_t q = (bits & ((std::uint64_t{1} << 52U) - 1)) | (biased != 0 ? std::uint64_t{1} << 52U : 0);
    const int p = (biased != 0 ? biased : 1) - 1075;
    if (k >= 0) {
        return compare_shifted(Wide{m} * powers_of_five[static_cast<std::size_t>(k)], k - p, q);
    }
    return compare_shifted(m, -(p - k), Wide{q} * powers_of_five[static_cast<std::size_t>(-k)]);
}
#else
#define NELDEC_HAVE_WIDE_INTEGERS 0
#endif

constexpr std::array<double, 23> exact_powers_of_ten = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The magnitude from the first 19 digits, within a relative 1e-15;
// numbers far beyond the decodable range in either direction get a
// stand-in that compares the same way with every decodable value.
double approximate(const DecimalNumber& number) noexcept {
    if (number.exponent > 30) {
        return 1e30;
    }
    if (number.exponent < -60) {
        return 1e-60;
    }
    const auto k = static_cast<int>(number.exponent) - number.leading_count;
    return static_cast<double>(number.leading) * std::pow(10.0, k);
}

// How a decimal number compares with the values that decide its rounding.
struct TextOrder {
    const DecimalNumber& number;
    double magnitude;        // |number|, or near it
    bool correctly_rounded;  // magnitude is |number| rounded to the nearest double
    bool small;              // compare_small can compare |number| exactly

    int operator()(double v) const noexcept {
        if (v == 0) {
            return 1;
        }
        if (correctly_rounded) {
            // Rounding is monotonic and v is a double: only magnitude == v
            // leaves the side of v open.
            if (magnitude != v) {
                return magnitude > v ? 1 : -1;
            }
        } else {
            const double gap = magnitude - v;
            if (std::fabs(gap) > 1e-12 * v) {
                return gap > 0 ? 1 : -1;
            }
        }
#if NELDEC_HAVE_WIDE_INTEGERS
        if (small) {
            return compare_small(number.leading, static_cast<int>(number.exponent) - number.leading_count, v);
        }
#endif
        return compare_digits(v, number);
    }
};

#if NELDEC_HAVE_WIDE_INTEGERS
// A number whose digits, less their trailing zeros, are a mantissa of a
// decimal grid, as most setpoints are, lies on that grid, and decoding that
// mantissa gives the float nearest the number. No other value can be
// nearer, unless the number lies exactly halfway between two floats; and
// no value lies between the two, so the other modes take it or its
// neighbour on the number's other side. False when the number is not such
// a one, or may be halfway.
// The sign of m * 10^e - value, for the value that decoding m at e gives
// from `product`, its double. For e from 0 up the product is exact (m *
// 5^e < 2^53); below, it is within a relative 2^-51 of the number, so a
// gap wider than that says the sign too.
int side_of_value(std::uint64_t m, int e, double product, float value) noexcept {
    const double gap = product - static_cast<double>(value);  // exact: the two lie within a factor of 2
    if ((static_cast<unsigned>(e >= 0) | static_cast<unsigned>(std::fabs(gap) > product * 0x1p-50)) != 0) {
        return static_cast<int>(gap > 0) - static_cast<int>(gap < 0);
    }
    return compare_small(m, e, value);
}

NELDEC_TEXT_STEP bool encode_on_grid(const DecimalNumber& number, Rounding rounding, EncodeResult& result) noexcept {
    const bool negative = number.negative;
    const std::uint64_t m = number.trimmed;
    const std::int64_t k = number.exponent - number.trimmed_count;
    const auto top = static_cast<std::uint64_t>(detail::sides[negative ? 1 : 0].top);
    if (!number.leading_is_all || m > top || k < detail::finest || k > detail::coarsest) {
        return false;
    }
    const auto e10 = static_cast<int>(k);
    const double product = detail::scales[code_of(1, e10)] * static_cast<double>(m);
    const auto value = static_cast<float>(product);
    if (rounding == Rounding::nearest) {
        // Halfway between two floats, the product's bits below a float's
        // are 1 and then 0s; other numbers may show that too, and take the
        // long way.
        constexpr std::uint64_t below_float = (std::uint64_t{1} << 29U) - 1;
        if ((detail::bit_cast<std::uint64_t>(product) & below_float) == std::uint64_t{1} << 28U) {
            return false;
        }
    } else if (const int side = side_of_value(m, e10, product, value); side != 0) {
        const bool wants_above =
            (rounding == Rounding::down || rounding == Rounding::up) && negative == (rounding == Rounding::down);
        if ((side > 0) == wants_above) {
            // The neighbour beyond the value, from the bracket of the value
            // or of the double just under it: one less in the bits of a
            // positive double.
            const auto at = detail::bit_cast<std::uint64_t>(static_cast<double>(value)) - (side > 0 ? 0U : 1U);
            const Bracket b = bracket(detail::bit_cast<double>(at), negative);
            const float other = side > 0 ? b.high() : b.low();
            if (other == detail::none_above) {
                result = detail::in_registers(detail::out_of_range);
                return true;
            }
            const Encoding e = canonical_of(b.ends[side > 0 ? 1 : 0], other, negative);
            result = detail::in_registers(EncodeStatus::ok, negative && other != 0 ? -other : other, e);
            return true;
        }
    }
    // The value in base 2, if a binary grid holds it: its float bits, odd
    // mantissa first, moved up to the coarsest exponent if need be.
    const auto bits = detail::bit_cast<std::uint32_t>(value);
    const std::uint32_t significand = (bits & 0x7FFFFFU) | 0x800000U;
    const int zeros = std::countr_zero(significand);
    const int exponent = static_cast<int>(bits >> 23U) - 150 + zeros;
    const int e2 = std::min(exponent, detail::coarsest);
    // From 17 places up the mantissa is past every grid's top anyway.
    const std::uint64_t m2 = std::uint64_t{significand >> static_cast<unsigned>(zeros)}
                             << static_cast<unsigned>(std::min(exponent - e2, 17));
    // & rather than &&: whether a binary grid holds it depends on the data.
    const unsigned binary = static_cast<unsigned>(exponent >= detail::finest) & static_cast<unsigned>(m2 <= top);
    const std::array<float, 2> binary_value = {-1.0F, value};
    const std::array<Candidate, 2> candidates = {Candidate{binary_value[binary], e2, static_cast<std::int32_t>(m2)},
                                                 Candidate{value, e10, static_cast<std::int32_t>(m)}};
    result =
        detail::in_registers(EncodeStatus::ok, negative ? -value : value, canonical_of(candidates, value, negative));
    return true;
}
#endif

NELDEC_TEXT_STEP EncodeResult encode_number(const DecimalNumber& number, Rounding rounding, bool shortcuts) noexcept {
    if (number.digits.empty()) {
        return detail::in_registers(EncodeStatus::ok, 0.0F, zero_encoding);
    }
#if NELDEC_HAVE_WIDE_INTEGERS
    if (EncodeResult result{}; shortcuts && encode_on_grid(number, rounding, result)) {
        return result;
    }
#endif
    TextOrder order{number, 0, false, false};
    const std::int64_t k = number.exponent - number.leading_count;
    if (shortcuts && number.leading_is_all) {
        order.small = NELDEC_HAVE_WIDE_INTEGERS != 0 && k >= -27 && k <= 27;
        // One correctly rounded operation on two exact doubles.
        if (number.leading <= std::uint64_t{1} << 53U && k >= -22 && k <= 22) {
            const auto m = static_cast<double>(number.leading);
            const double p = exact_powers_of_ten[static_cast<std::size_t>(k < 0 ? -k : k)];
            order.magnitude = k < 0 ? m / p : m * p;
            order.correctly_rounded = true;
        }
    }
    if (!NELDEC_SMALL && order.correctly_rounded) {
        // The bracket of the double nearest the number holds the number
        // too, unless that double is the value below, which the number may
        // lie under; and the number lies on the double's side of every
        // other double. The small build keeps one copy of the steps.
        const double d = order.magnitude;
        Bracket b = bracket(d, number.negative);
        if (b.low() == d) {
            settle_bracket(b, number.negative, order);
        }
        return choose_value(b, number.negative, rounding, [&order, d](double v) {
            return d != v ? static_cast<int>(d > v) - static_cast<int>(d < v) : order(v);
        });
    }
    if (!order.correctly_rounded) {
        order.magnitude = approximate(number);
    }
    Bracket b = bracket(order.magnitude, number.negative);
    settle_bracket(b, number.negative, order);
    return choose_value(b, number.negative, rounding, order);
}

}  // namespace

namespace detail {

EncodeResult encode_by_digits(std::string_view number, Rounding rounding) noexcept {
    DecimalNumber parsed;
    if (!parse_decimal_number(number, parsed)) {
        return not_a_number;
    }
    return encode_number(parsed, rounding, false);
}

}  // namespace detail

EncodeResult encode(std::string_view number, Rounding rounding) noexcept {
    DecimalNumber parsed;
    if (!detail::parse_decimal_number(number, parsed)) {
        return not_a_number;
    }
    return encode_number(parsed, rounding, true);
}

EncodeCharsResult encode_from_chars(const char* first, const char* last, Rounding rounding) noexcept {
    DecimalNumber parsed;
    const std::size_t end =
        detail::read_decimal_number(std::string_view(first, static_cast<std::size_t>(last - first)), parsed);
    if (end == 0) {
        return {first, std::errc::invalid_argument, not_a_number};
    }
    const EncodeResult result = encode_number(parsed, rounding, true);
    return {first + end, result.status == EncodeStatus::ok ? std::errc{} : std::errc::result_out_of_range, result};
}

std::optional<Encoding> canonical_encoding(float value) noexcept {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const bool negative = value < 0;
    const float magnitude = std::fabs(value);
    const Bracket b = bracket(magnitude, negative);
    if (b.low() != magnitude) {
        return std::nullopt;
    }
    return canonical_of(b.ends[0], magnitude, negative);
}

namespace {

std::int32_t magnitude_of(const Encoding& e) noexcept {
    return std::abs(read_mantissa(e));
}

// Orders encodings canonically: by |mantissa|, then by control byte.
std::uint32_t canonical_key(const Encoding& e) noexcept {
    return static_cast<std::uint32_t>(magnitude_of(e)) << 8U | e.control;
}

// Calls found(encoding) for each encoding of value: in each base, from the
// coarsest exponent that holds it to the finest, the mantissa growing by the
// base each step; read as unsigned or signed or both.
template <typename Found>
void for_each_encoding(float value, Found found) noexcept {
    if (!std::isfinite(value)) {
        return;
    }
    const bool negative = value < 0;
    if (value == 0) {
        for (unsigned control = control_byte::valid; control <= 0xFFU; ++control) {
            if ((control & control_byte::valid) != 0) {
                found(Encoding{static_cast<std::uint8_t>(control), 0, 0});
            }
        }
        return;
    }
    const float magnitude = std::fabs(value);
    const Bracket b = bracket(magnitude, negative);
    const std::int32_t top = negative ? 32768 : 65535;
    for (int base = 0; base < 2; ++base) {
        const Candidate& c = b.ends[0][static_cast<std::size_t>(base)];
        if (c.value != magnitude) {
            continue;
        }
        const std::int32_t radix = base != 0 ? 10 : 2;
        std::int32_t m = c.mantissa;
        int e = c.exponent;
        while (e < 15 && m % radix == 0) {
            m /= radix;
            ++e;
        }
        for (; e >= -16 && m <= top; --e, m *= radix) {
            const auto word = static_cast<std::uint16_t>(negative ? -m : m);
            const auto high = static_cast<std::uint8_t>(word >> 8U);
            const auto low = static_cast<std::uint8_t>(word & 0xFFU);
            const auto control = static_cast<std::uint8_t>(control_byte::valid | code_of(base, e));
            if (!negative) {
                found(Encoding{control, high, low});
            }
            if (negative || m <= 32767) {
                found(Encoding{static_cast<std::uint8_t>(control | control_byte::signed_mantissa), high, low});
            }
        }
    }
}

}  // namespace

std::size_t encodings_of(float value, std::span<Encoding> out) noexcept {
    // The first out.size() in canonical order, by insertion: in place, and
    // no allocation.
    std::size_t total = 0;
    std::size_t kept = 0;
    for_each_encoding(value, [&](const Encoding& e) {
        ++total;
        std::size_t j = kept;
        if (kept < out.size()) {
            ++kept;
        } else if (kept == 0 || canonical_key(out[kept - 1]) <= canonical_key(e)) {
            return;
        } else {
            --j;
        }
        for (; j > 0 && canonical_key(out[j - 1]) > canonical_key(e); --j) {
            out[j] = out[j - 1];
        }
        out[j] = e;
    });
    return total;
}

// The neighbours, from the bracket of the magnitude on each side.
std::optional<float> next_decodable_below(float value) noexcept {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    if (value > 0) {
        return bracket(std::nextafter(static_cast<double>(value), 0.0), false).low();
    }
    const Bracket b = bracket(-static_cast<double>(value), true);
    return b.has_high() ? std::optional<float>(-b.high()) : std::nullopt;
}

std::optional<float> next_decodable_above(float value) noexcept {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    if (value >= 0) {
        const Bracket b = bracket(value, false);
        return b.has_high() ? std::optional<float>(b.high()) : std::nullopt;
    }
    const float low = bracket(std::nextafter(-static_cast<double>(value), 0.0), true).low();
    return low == 0 ? 0.0F : -low;
}

}  // namespace neldec::inline v2
