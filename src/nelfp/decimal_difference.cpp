/*
 * Subtracts two decimal texts digit by digit in strings, so no binary floating point rounds the
 * result. decimal_difference parses both into a normalized form and turns the subtraction into
 * adding the negated number. Zeros, equal values and pairs too far apart to align are settled
 * first; otherwise the smaller magnitude is taken from the larger and the result takes the
 * larger's sign. That works only because the inputs never lie on opposite sides of zero: after the
 * negation their signs differ.
 */
#include "decimal_difference.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace nelfp {
namespace {

// sign * 0.digits * 10^exponent, digits without zeros at either end.
struct Decimal {
    bool negative = false;
    // Empty stands for zero, which has no other form here.
    std::string digits;
    // Counts from the front of the digits: 12.5 is digits "125" with exponent 2.
    std::int64_t exponent = 0;
};

// Keeps exponent * 10 + 9 in parse far inside 64 bits, however many exponent digits the text has.
constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;
// The most characters a row in subtract_magnitudes may take.
constexpr std::int64_t widest_alignment = 20'000;

// Expects the grammar in the header and checks nothing. "0.00125e3" gathers "000125" with the
// point after 1 digit; dropping 3 leading zeros gives "125" and exponent 1 - 3 + 3 = 1, which is
// 1.25.
Decimal parse(std::string_view text) {
    Decimal d;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        d.negative = text[at++] == '-';
    }
    std::string all;
    std::int64_t point = -1;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.') {
            point = static_cast<std::int64_t>(all.size());
        } else {
            all += text[at];
        }
    }
    if (point < 0) {
        point = static_cast<std::int64_t>(all.size());
    }
    std::int64_t exponent = 0;
    if (at < text.size()) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        for (; at < text.size(); ++at) {
            exponent = std::min(exponent * 10 + (text[at] - '0'), exponent_cap);
        }
        exponent = negative ? -exponent : exponent;
    }
    const std::size_t first = all.find_first_not_of('0');
    // The sign goes too, so "-0" and "0" parse alike.
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1);
    d.exponent = point - static_cast<std::int64_t>(first) + exponent;
    return d;
}

// Both must be nonzero. With no leading zeros the larger exponent wins; at equal exponents text
// order is numeric order, "25" above "1999" as 0.25 is above 0.1999.
int compare_magnitudes(const Decimal& a, const Decimal& b) {
    if (a.exponent != b.exponent) {
        return a.exponent > b.exponent ? 1 : -1;
    }
    const int c = a.digits.compare(b.digits);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// |a| - |b| for |a| > |b|, their digits aligned on one grid.
Decimal subtract_magnitudes(const Decimal& a, const Decimal& b) {
    // For 1.25 - 0.5, top is 1 and bottom -2, so the rows are "125" and "050", the rest "075", and
    // the result "75" with exponent 0.
    const std::int64_t top = std::max(a.exponent, b.exponent);
    const std::int64_t bottom = std::min(a.exponent - static_cast<std::int64_t>(a.digits.size()),
                                         b.exponent - static_cast<std::int64_t>(b.digits.size()));
    const auto width = static_cast<std::size_t>(top - bottom);
    const auto aligned = [&](const Decimal& d) {
        std::string row(width, '0');
        row.replace(static_cast<std::size_t>(top - d.exponent), d.digits.size(), d.digits);
        return row;
    };
    const std::string x = aligned(a);
    const std::string y = aligned(b);
    std::string rest(width, '0');
    int borrow = 0;
    for (std::size_t i = width; i-- > 0;) {
        int digit = (x[i] - '0') - (y[i] - '0') - borrow;
        borrow = digit < 0 ? 1 : 0;
        rest[i] = static_cast<char>('0' + digit + 10 * borrow);
    }
    Decimal result;
    // Finds a digit because |a| > |b|; equal magnitudes must not get here.
    const std::size_t first = rest.find_first_not_of('0');
    const std::size_t last = rest.find_last_not_of('0');
    result.digits = rest.substr(first, last - first + 1);
    result.exponent = top - static_cast<std::int64_t>(first);
    return result;
}

// Digits "125" give "0.00125" at exponent -2, "1.25" at 1, "12500" at 5 and "1.25e40" at 41.
std::string written(const Decimal& d, bool rounded) {
    std::string text = rounded ? "~" : "";
    text += d.negative ? '-' : '+';
    const auto count = static_cast<std::int64_t>(d.digits.size());
    if (d.exponent > -30 && d.exponent <= 40) {
        if (d.exponent <= 0) {
            text.append("0.").append(static_cast<std::size_t>(-d.exponent), '0').append(d.digits);
        } else if (d.exponent >= count) {
            text.append(d.digits).append(static_cast<std::size_t>(d.exponent - count), '0');
        } else {
            const auto point = static_cast<std::size_t>(d.exponent);
            text.append(d.digits, 0, point).append(1, '.').append(d.digits, point);
        }
        return text;
    }
    text.append(d.digits, 0, 1);
    if (count > 1) {
        text.append(1, '.').append(d.digits, 1);
    }
    return text.append(1, 'e').append(std::to_string(d.exponent - 1));
}

}  // namespace

std::string decimal_difference(std::string_view value, std::string_view number) {
    const Decimal a = parse(value);
    Decimal b = parse(number);
    b.negative = !b.negative;  // value + (-number)
    if (b.digits.empty()) {
        return a.digits.empty() ? "0" : written(a, false);
    }
    if (a.digits.empty()) {
        return written(b, false);
    }
    const int order = compare_magnitudes(a, b);
    // With opposite signs, equal magnitudes cancel.
    if (order == 0) {
        return "0";
    }
    const Decimal& larger = order > 0 ? a : b;
    const Decimal& smaller = order > 0 ? b : a;
    const std::int64_t span = std::max(larger.exponent, smaller.exponent) -
                              std::min(larger.exponent - static_cast<std::int64_t>(larger.digits.size()),
                                       smaller.exponent - static_cast<std::int64_t>(smaller.digits.size()));
    // 1 - 1e-30000 would need 30001 places, so it is written as "~+1".
    if (span > widest_alignment) {
        return written(larger, true);
    }
    Decimal result = subtract_magnitudes(larger, smaller);
    // subtract_magnitudes leaves the sign unset. For 1 - 1.5 the negated number is larger, hence
    // "-0.5".
    result.negative = larger.negative;
    return written(result, false);
}

}  // namespace nelfp
