// write_difference: value - number, exactly, for a number of any length.
#include <neldec/three_byte_encoding.hpp>

#include <cmath>
#include <string_view>
#include <system_error>

#include "decimal_difference.hpp"
#include "decimal_number.hpp"
#include "exact_decimal.hpp"

namespace neldec::inline v2 {

using detail::Combination;
using detail::Decimal;
using detail::exact_decimal;
using detail::Output;
using detail::placed;
using detail::PlacedDigits;

DifferenceResult write_difference(char* first, char* last, float value, std::string_view number) noexcept {
    detail::DecimalNumber n;
    if (!std::isfinite(value) || !detail::parse_decimal_number(number, n)) {
        return {first, std::errc::invalid_argument, false};
    }
    const Decimal v = exact_decimal(value);
    const PlacedDigits number_digits = placed(n.digits, n.exponent);
    Combination c;
    bool negative = false;
    if (!difference_of(std::signbit(value), placed(v), n.negative, number_digits, c, negative)) {
        if (first == last) {
            return {last, std::errc::value_too_large, false};
        }
        *first = '0';
        return {first + 1, std::errc{}, true};
    }
    if (!n.capped) {
        Output out{first, last};
        out.put(negative ? '-' : '+');
        if (put_exactly(out, c, false)) {
            return {out.at, std::errc{}, true};
        }
    }
    Output out{first, last};
    // A number whose exponent reached the cap lies yet farther from 1: the
    // difference then lies beyond a huge one, or within a tiny one.
    const bool beyond = n.capped && n.exponent > 0;
    out.put(negative == beyond ? '<' : '>');
    out.put(negative ? '-' : '+');
    if (beyond) {
        out.put('1');
        put_exponent(out, n.exponent - 2);
    } else {
        put_bound(out, c, n.capped && v.count == 0);
    }
    if (out.full) {
        return {last, std::errc::value_too_large, false};
    }
    return {out.at, std::errc{}, false};
}

}  // namespace neldec::inline v2
