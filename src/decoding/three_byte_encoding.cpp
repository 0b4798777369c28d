#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "decimal_number.hpp"
#include "exact_decimal.hpp"
#include "scale_table.hpp"

namespace neldec::inline v2 {
namespace {

using detail::scale_bits;
using detail::scaled_value;
using detail::scales;

constexpr std::int32_t lowest_mantissa = -32768;
constexpr std::int32_t highest_mantissa = 65535;

// A number to encode: the decimal, and its magnitude near enough to settle
// most comparisons.
struct Number {
    bool negative = false;
    bool zero = true;
    std::string_view digits;
    std::int64_t exponent = 0;
    double magnitude = 0;  // |number| within a relative 1e-15, or a stand-in far out of range
    // Distinct floats lie at least a relative 2^-24 apart, so nearly always
    // just one value comes close enough to need comparing digit by digit,
    // often many times: the last such comparison is kept.
    mutable double compared = -1;
    mutable int order = 0;
};

// The magnitude from the first 19 digits; numbers far beyond the decodable
// range in either direction get a stand-in that compares the same way with
// every decodable value.
double approximate(std::string_view digits, std::int64_t exponent) noexcept {
    if (exponent > 30) {
        return 1e30;
    }
    if (exponent < -60) {
        return 1e-60;
    }
    std::uint64_t leading = 0;
    int taken = 0;
    for (const char c : digits) {
        if (c == '.') {
            continue;
        }
        if (taken == 19) {
            break;
        }
        leading = leading * 10 + static_cast<unsigned>(c - '0');
        ++taken;
    }
    return static_cast<double>(leading) * std::pow(10.0, static_cast<double>(exponent - taken));
}

bool parse_number(std::string_view text, Number& number) noexcept {
    detail::DecimalNumber decimal;
    if (!detail::parse_decimal_number(text, decimal)) {
        return false;
    }
    number.negative = decimal.negative;
    number.zero = decimal.digits.empty();
    number.digits = decimal.digits;
    number.exponent = decimal.exponent;
    if (!number.zero) {
        number.magnitude = approximate(number.digits, number.exponent);
    }
    return true;
}

// The sign of magnitude - |number|, digit by digit.
int compare_exactly(double magnitude, const Number& number) noexcept {
    const detail::Decimal decimal = detail::exact_decimal(magnitude);
    if (decimal.exponent != number.exponent) {
        return decimal.exponent > number.exponent ? 1 : -1;
    }
    std::size_t at = 0;
    const std::string_view digits = number.digits;
    for (int i = 0; i < decimal.count; ++i) {
        while (at < digits.size() && digits[at] == '.') {
            ++at;
        }
        if (at == digits.size()) {
            return 1;  // the decimal's last digit is not 0
        }
        const char mine = decimal.digits[static_cast<std::size_t>(i)];
        if (mine != digits[at]) {
            return mine > digits[at] ? 1 : -1;
        }
        ++at;
    }
    for (; at < digits.size(); ++at) {
        if (digits[at] != '0' && digits[at] != '.') {
            return -1;
        }
    }
    return 0;
}

// The sign of value - number. Far apart, the approximation settles it.
inline int compare(double value, const Number& number) noexcept {
    if (number.zero) {
        return value > 0 ? 1 : (value < 0 ? -1 : 0);
    }
    if (value == 0 || (value < 0) != number.negative) {
        return number.negative ? 1 : -1;
    }
    const double magnitude = std::fabs(value);
    const double gap = magnitude - number.magnitude;
    int order = gap > 0 ? 1 : -1;
    if (std::fabs(gap) <= 1e-12 * magnitude) {
        if (number.compared != magnitude) {
            number.compared = magnitude;
            number.order = compare_exactly(magnitude, number);
        }
        order = number.order;
    }
    return number.negative ? -order : order;
}

// The decodable values on either side of a number: below is the largest at
// or under it, above the smallest over it.
struct Bracket {
    bool has_below = false;
    bool has_above = false;
    float below = 0;
    float above = 0;
};

void note_below(Bracket& b, float value) noexcept {
    if (!b.has_below || value > b.below) {
        b.below = value;
    }
    b.has_below = true;
}

void note_above(Bracket& b, float value) noexcept {
    if (!b.has_above || value < b.above) {
        b.above = value;
    }
    b.has_above = true;
}

Bracket bracket(const Number& number) noexcept {
    const double target = number.negative ? -number.magnitude : number.magnitude;
    Bracket result;
    // Each base and exponent gives values that rise with the mantissa, so
    // each has one crossing, within a step of target / scale.
    for (unsigned scale = 0; scale < scales.size(); ++scale) {
        const double guess = std::floor(std::clamp(target * detail::reciprocal_scales[scale], -40000.0, 70000.0));
        auto m = std::clamp(static_cast<std::int32_t>(guess), lowest_mantissa, highest_mantissa);
        float value = scaled_value(scale, m);
        bool over = compare(value, number) > 0;
        while (over && m > lowest_mantissa) {
            value = scaled_value(scale, --m);
            over = compare(value, number) > 0;
        }
        if (over) {
            note_above(result, value);
            continue;
        }
        while (m < highest_mantissa) {
            const float next = scaled_value(scale, m + 1);
            if (compare(next, number) > 0) {
                note_above(result, next);
                break;
            }
            value = next;
            ++m;
        }
        note_below(result, value);
    }
    return result;
}

// Base 10 to the 15th, the scale of the values at both ends.
constexpr unsigned widest_scale = control_byte::decimal_base | 15U;

// Under nearest, a number beyond an end value still goes to it while it is
// within half the gap between that value and its inner neighbour.
bool within_reach_of_end(const Number& number) noexcept {
    const std::int32_t end = number.negative ? lowest_mantissa : highest_mantissa;
    const std::int32_t inner = number.negative ? lowest_mantissa + 1 : highest_mantissa - 1;
    const double outermost = scaled_value(widest_scale, end);
    const double limit = outermost + (outermost - scaled_value(widest_scale, inner)) / 2;
    return number.negative ? compare(limit, number) <= 0 : compare(limit, number) >= 0;
}

bool choose(const Number& number, Rounding rounding, float& chosen) noexcept {
    const Bracket b = bracket(number);
    if (b.has_below && compare(b.below, number) == 0) {
        chosen = b.below;
        return true;
    }
    if (rounding == Rounding::toward_zero) {
        rounding = number.negative ? Rounding::up : Rounding::down;
    }
    if (rounding == Rounding::down) {
        chosen = b.below;
        return b.has_below;
    }
    if (rounding == Rounding::up) {
        chosen = b.above;
        return b.has_above;
    }
    if (!b.has_below || !b.has_above) {
        chosen = b.has_below ? b.below : b.above;
        return within_reach_of_end(number);
    }
    // Neighbouring floats are close enough that their midpoint is an exact double.
    const double midpoint = (static_cast<double>(b.below) + static_cast<double>(b.above)) / 2;
    const int side = compare(midpoint, number);
    if (side == 0) {
        chosen = std::fabs(b.below) < std::fabs(b.above) ? b.below : b.above;
    } else {
        chosen = side > 0 ? b.below : b.above;
    }
    return true;
}

std::int32_t magnitude_of(const Encoding& e) noexcept {
    const auto word = static_cast<std::uint16_t>(e.high << 8U | e.low);
    return (e.control & control_byte::signed_mantissa) != 0 ? std::abs(std::int32_t{static_cast<std::int16_t>(word)})
                                                            : word;
}

// Orders encodings canonically: by |mantissa|, then by control byte.
std::uint32_t canonical_key(const Encoding& e) noexcept {
    return static_cast<std::uint32_t>(magnitude_of(e)) << 8U | e.control;
}

// Calls found(encoding) for each encoding of value. Each scale has at most
// one mantissa for the value, read as unsigned or signed or both.
template <typename Found>
void for_each_encoding(float value, Found found) noexcept {
    if (!std::isfinite(value)) {
        return;
    }
    for (unsigned scale = 0; scale < scales.size(); ++scale) {
        // Within a hundredth of the mantissa, if the scale has one.
        const double guess = static_cast<double>(value) * detail::reciprocal_scales[scale];
        if (!(guess > lowest_mantissa - 2 && guess < highest_mantissa + 2)) {
            continue;
        }
        const auto near = static_cast<std::int32_t>(guess);
        for (std::int32_t m = std::max(near - 1, lowest_mantissa); m <= std::min(near + 1, highest_mantissa); ++m) {
            if (scaled_value(scale, m) != value) {
                continue;
            }
            const auto word = static_cast<std::uint16_t>(m);
            const auto high = static_cast<std::uint8_t>(word >> 8U);
            const auto low = static_cast<std::uint8_t>(word & 0xFFU);
            const auto control = static_cast<std::uint8_t>(control_byte::valid | scale);
            if (m >= 0) {
                found(Encoding{control, high, low});
            }
            if (m <= 32767) {
                found(Encoding{static_cast<std::uint8_t>(control | control_byte::signed_mantissa), high, low});
            }
            break;
        }
    }
}

constexpr EncodeResult not_a_number{EncodeStatus::not_a_number, 0.0F, {0, 0, 0}};
constexpr EncodeResult out_of_range{EncodeStatus::out_of_range, 0.0F, {0, 0, 0}};

EncodeResult encode_parsed(const Number& parsed, Rounding rounding) noexcept {
    float chosen = 0;
    if (!choose(parsed, rounding, chosen)) {
        return out_of_range;
    }
    return {EncodeStatus::ok, chosen, *canonical_encoding(chosen)};
}

}  // namespace

EncodeResult encode(std::string_view number, Rounding rounding) noexcept {
    Number parsed;
    if (!parse_number(number, parsed)) {
        return not_a_number;
    }
    return encode_parsed(parsed, rounding);
}

EncodeResult encode(double number, Rounding rounding) noexcept {
    if (std::isnan(number)) {
        return not_a_number;
    }
    if (std::isinf(number)) {
        number = std::copysign(1e300, number);
    }
    // Beyond every decodable value in either direction, a stand-in that
    // rounds the same way.
    const double magnitude = std::fabs(number);
    if (magnitude != 0 && magnitude < 0x1p-60) {
        number = std::copysign(0x1p-60, number);
    } else if (magnitude > 0x1p70) {
        number = std::copysign(0x1p70, number);
    }
    const detail::Decimal digits = detail::exact_decimal(std::fabs(number));
    Number parsed;
    parsed.negative = std::signbit(number);
    if (digits.count == 0) {
        return encode_parsed(parsed, rounding);
    }
    parsed.zero = false;
    parsed.digits = std::string_view(digits.digits.data(), static_cast<std::size_t>(digits.count));
    parsed.exponent = digits.exponent;
    parsed.magnitude = std::fabs(number);
    return encode_parsed(parsed, rounding);
}

EncodeResult encode(float number, Rounding rounding) noexcept {
    return encode(static_cast<double>(number), rounding);
}

EncodeCharsResult encode_from_chars(const char* first, const char* last, Rounding rounding) noexcept {
    const std::string_view text(first, static_cast<std::size_t>(last - first));
    const std::size_t end = detail::decimal_number_prefix(text);
    if (end == 0) {
        return {first, std::errc::invalid_argument, not_a_number};
    }
    const EncodeResult result = encode(text.substr(0, end), rounding);
    return {first + end, result.status == EncodeStatus::ok ? std::errc{} : std::errc::result_out_of_range, result};
}

std::size_t encode_values(std::span<const double> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    const std::size_t count = std::min({numbers.size(), encodings.size(), statuses.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const EncodeResult result = encode(numbers[i], rounding);
        encodings[i] = result.encoding;
        statuses[i] = result.status;
    }
    return count;
}

std::size_t encode_values(std::span<const float> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    const std::size_t count = std::min({numbers.size(), encodings.size(), statuses.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const EncodeResult result = encode(numbers[i], rounding);
        encodings[i] = result.encoding;
        statuses[i] = result.status;
    }
    return count;
}

std::optional<Encoding> canonical_encoding(float value) noexcept {
    std::optional<Encoding> best;
    std::uint32_t best_key = ~std::uint32_t{0};
    for_each_encoding(value, [&](const Encoding& e) {
        if (canonical_key(e) < best_key) {
            best = e;
            best_key = canonical_key(e);
        }
    });
    return best;
}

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

namespace {

// The nearest decodable value on one side of `value` (strictly), if any.
// Each scale's values rise with the mantissa, so each scale's nearest one
// lies within a step of value / scale.
std::optional<float> next_decodable(float value, bool above) noexcept {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    const auto beyond = [&](float candidate) { return above ? candidate > value : candidate < value; };
    std::optional<float> best;
    for (unsigned scale = 0; scale < scales.size(); ++scale) {
        const double guess =
            std::floor(std::clamp(static_cast<double>(value) * detail::reciprocal_scales[scale], -40000.0, 70000.0));
        auto m = std::clamp(static_cast<std::int32_t>(guess), lowest_mantissa, highest_mantissa);
        const std::int32_t step = above ? 1 : -1;
        const std::int32_t first = above ? lowest_mantissa : highest_mantissa;
        const std::int32_t last = above ? highest_mantissa : lowest_mantissa;
        // Back off while beyond, then walk on to the first one beyond.
        while (m != first && beyond(scaled_value(scale, m))) {
            m -= step;
        }
        while (m != last && !beyond(scaled_value(scale, m))) {
            m += step;
        }
        const float candidate = scaled_value(scale, m);
        if (beyond(candidate) && (!best || (above ? candidate < *best : candidate > *best))) {
            best = candidate;
        }
    }
    return best;
}

}  // namespace

std::optional<float> next_decodable_below(float value) noexcept {
    return next_decodable(value, false);
}

std::optional<float> next_decodable_above(float value) noexcept {
    return next_decodable(value, true);
}

namespace detail {
namespace {

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

std::size_t skip_digits(std::string_view text, std::size_t at) noexcept {
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    return at;
}

std::int64_t capped(std::size_t length) noexcept {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(length, exponent_cap));
}

// Reads the rest of the text, from `at`, as an optional exponent part:
// [eE] [+-]? digits, capped.
bool parse_exponent(std::string_view text, std::size_t at, DecimalNumber& number, std::int64_t& exponent) noexcept {
    if (at == text.size()) {
        return true;
    }
    if (text[at] != 'e' && text[at] != 'E') {
        return false;
    }
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size()) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (!is_digit(text[at])) {
            return false;
        }
        exponent = std::min(exponent * 10 + (text[at] - '0'), exponent_cap);
    }
    number.capped = exponent == exponent_cap;
    if (negative) {
        exponent = -exponent;
    }
    return true;
}

}  // namespace

bool parse_decimal_number(std::string_view text, DecimalNumber& number) noexcept {
    number = {};
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number.negative = text[at] == '-';
        ++at;
    }
    const std::size_t integer_begin = at;
    const std::size_t integer_end = at = skip_digits(text, at);
    std::size_t fraction_begin = at;
    if (at < text.size() && text[at] == '.') {
        fraction_begin = ++at;
        at = skip_digits(text, at);
    }
    const std::size_t fraction_end = at;
    if (integer_end == integer_begin && fraction_end == fraction_begin) {
        return false;
    }
    std::int64_t exponent = 0;
    if (!parse_exponent(text, at, number, exponent)) {
        return false;
    }

    std::size_t first = integer_begin;
    while (first < integer_end && text[first] == '0') {
        ++first;
    }
    if (first < integer_end) {
        number.exponent = exponent + capped(integer_end - first);
    } else {
        first = fraction_begin;
        while (first < fraction_end && text[first] == '0') {
            ++first;
        }
        if (first == fraction_end) {
            number.capped = false;
            return true;  // zero, whatever its sign
        }
        number.exponent = exponent - capped(first - fraction_begin);
    }
    number.digits = text.substr(first, fraction_end - first);
    return true;
}

std::size_t decimal_number_prefix(std::string_view text) noexcept {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const std::size_t integer_begin = at;
    at = skip_digits(text, at);
    bool any = at > integer_begin;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction_begin = at + 1;
        const std::size_t fraction_end = skip_digits(text, fraction_begin);
        if (!any && fraction_end == fraction_begin) {
            return 0;
        }
        any = true;
        at = fraction_end;
    }
    if (!any) {
        return 0;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t digits_end = skip_digits(text, exponent);
        if (digits_end > exponent) {
            at = digits_end;
        }
    }
    return at;
}

}  // namespace detail

}  // namespace neldec::inline v2
