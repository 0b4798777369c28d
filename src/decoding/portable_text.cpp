#include "portable_text.hpp"

#include <neldec/number_text.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "bits.hpp"
#include "exact_decimal.hpp"
#include "fast_fixed.hpp"
#include "small_build.hpp"
#include "text_writer.hpp"

namespace neldec::inline v2::detail {
namespace {

// The first `count` digits of d, plus one unit in the last of them when
// `up`.
Decimal truncated(const Decimal& d, int count, bool up) noexcept {
    Decimal result{};
    result.exponent = d.exponent;
    result.count = count;
    std::copy(d.digits.begin(), d.digits.begin() + count, result.digits.begin());
    if (up) {
        int i = count - 1;
        for (; i >= 0 && result.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            result.digits[static_cast<std::size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++result.digits[static_cast<std::size_t>(i)];
        } else {
            result.digits[0] = '1';
            result.count = 1;
            ++result.exponent;
        }
    }
    normalize(result);
    return result;
}

// Whether the digits of d after the first `count` weigh more than half a
// unit in the last kept digit (1), less (-1), or exactly half (0).
int rest_against_half(const Decimal& d, int count) noexcept {
    const char next = d.digits[static_cast<std::size_t>(count)];
    if (next != '5') {
        return next > '5' ? 1 : -1;
    }
    return d.count > count + 1 ? 1 : 0;
}

// The shortest decimal that reads back as |value|: the fewest digits inside
// the float's rounding interval (its ends included when the significand is
// even, as ties go to even), and of those the nearest to the value.
Decimal shortest_digits(float magnitude) noexcept {
    const Decimal exact = exact_decimal(magnitude);
    const auto v = static_cast<double>(magnitude);
    const auto below = static_cast<double>(std::nextafter(magnitude, 0.0F));
    const float next = std::nextafter(magnitude, std::numeric_limits<float>::infinity());
    const double above = std::isinf(next) ? v + (v - below) : static_cast<double>(next);
    const Decimal low = exact_decimal((v + below) / 2);
    const Decimal high = exact_decimal((v + above) / 2);
    const bool ends_included = (detail::bit_cast<std::uint32_t>(magnitude) & 1U) == 0;
    const auto inside = [&](const Decimal& d) {
        const int from_low = compare(d, low);
        const int from_high = compare(d, high);
        return ends_included ? from_low >= 0 && from_high <= 0 : from_low > 0 && from_high < 0;
    };
    for (int count = 1; count < exact.count; ++count) {
        const int rest = rest_against_half(exact, count);
        const bool last_is_odd = (exact.digits[static_cast<std::size_t>(count - 1)] - '0') % 2 != 0;
        const bool nearer_is_up = rest > 0 || (rest == 0 && last_is_odd);
        const Decimal nearer = truncated(exact, count, nearer_is_up);
        if (inside(nearer)) {
            return nearer;
        }
        const Decimal farther = truncated(exact, count, !nearer_is_up);
        if (inside(farther)) {
            return farther;
        }
    }
    return exact;
}

}  // namespace

NumberText portable_fixed_text(float value) noexcept {
    Writer out;
    if (write_special(out, value)) {
        return out.text;
    }
#if NELDEC_SMALL
    std::array<char, 48> text{};
    const char* const end = write_small_fixed(text.data(), value);
    out.put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
    return out.text;
#else
    if (std::fabs(value) < fast_fixed_limit) {
        std::array<char, longest_fast_fixed> text{};
        const char* const end = write_fast_fixed(text.data(), value);
        out.put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
        return out.text;
    }
    const Decimal d = exact_decimal(value);
    // Hundredths, most significant first, then rounded half to even on the rest.
    std::array<int, 48> digits{};
    const int highest = std::max(d.exponent - 1, 0);
    int count = 0;
    for (int place = highest; place >= -2; --place) {
        digits[static_cast<std::size_t>(count++)] = digit_at(d, place);
    }
    const int next = digit_at(d, -3);
    const bool more = d.exponent - d.count < -3;
    const bool odd = digits[static_cast<std::size_t>(count - 1)] % 2 != 0;
    bool carry = next > 5 || (next == 5 && (more || odd));
    for (int i = count - 1; carry && i >= 0; --i) {
        carry = ++digits[static_cast<std::size_t>(i)] == 10;
        if (carry) {
            digits[static_cast<std::size_t>(i)] = 0;
        }
    }
    if (std::signbit(value)) {
        out.put('-');
    }
    if (carry) {
        out.put('1');
    }
    for (int i = 0; i < count; ++i) {
        if (i == count - 2) {
            out.put('.');
        }
        out.put(static_cast<char>('0' + digits[static_cast<std::size_t>(i)]));
    }
    return out.text;
#endif
}

NumberText portable_shortest_text(float value) noexcept {
    Writer out;
    if (write_special(out, value)) {
        return out.text;
    }
    if (value == 0) {
        out.put(std::signbit(value) ? "-0" : "0");
        return out.text;
    }
    const Decimal digits = shortest_digits(std::fabs(value));
    // Written out plainly, a shortest text that ends in zeros before the
    // point is no longer than the float's own integer digits, which are
    // nearer to it.
    Writer plain;
    write_plain(plain, (value < 0), (digits.exponent > digits.count) ? exact_decimal(value) : digits);
    Writer exponent_form;
    write_exponent_form(exponent_form, value < 0, digits);
    return plain.text.size <= exponent_form.text.size ? plain.text : exponent_form.text;
}

NumberText portable_exact_text(float value) noexcept {
    Writer out;
    if (!write_special(out, value)) {
        write_plain(out, std::signbit(value), exact_decimal(value));
    }
    return out.text;
}

}  // namespace neldec::inline v2::detail
