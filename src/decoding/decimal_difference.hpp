#pragma once

// Decimal differences of any length, digit by digit from the top, for
// value - number and for the rounding error. A number's digits are read in
// place, where they stand in its text, so nothing is copied however long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "exact_decimal.hpp"

namespace neldec::inline v2::detail {

struct PlacedDigits {
    std::string_view digits;  // may hold one decimal point
    std::size_t point = std::string_view::npos;
    std::int64_t top = 0;     // the place of the first digit: it weighs 10^top
    std::int64_t bottom = 1;  // the place of the last one not 0; above top for zero

    [[nodiscard]] bool empty() const noexcept {
        return bottom > top;
    }
    [[nodiscard]] int at(std::int64_t place) const noexcept {
        if (place > top || place < bottom) {
            return 0;
        }
        auto index = static_cast<std::size_t>(top - place);
        if (index >= point) {
            ++index;
        }
        return digits[index] - '0';
    }
};

// The digits of 0.d1 d2 ... * 10^exponent, and of a decimal.
[[nodiscard]] PlacedDigits placed(std::string_view digits, std::int64_t exponent) noexcept;
[[nodiscard]] PlacedDigits placed(const Decimal& d) noexcept;

inline constexpr std::int64_t no_place = std::numeric_limits<std::int64_t>::min();

// larger - smaller, or the two added, from the top down. The digit at a place
// is the two digits' difference (or sum) less the borrow from the places
// below (or plus their carry), which the first place below that is not
// neutral (a difference of 0, a sum of 9) settles.
struct Combination {
    PlacedDigits larger;
    PlacedDigits smaller;
    bool sum = false;
    std::int64_t settled_at = 0;  // the place that settled `carry`, or no_place
    int carry = 0;
    bool unsettled = true;

    [[nodiscard]] int raw(std::int64_t place) const noexcept {
        return sum ? larger.at(place) + smaller.at(place) : larger.at(place) - smaller.at(place);
    }
    [[nodiscard]] std::int64_t top() const noexcept {
        return std::max(larger.empty() ? no_place : larger.top, smaller.empty() ? no_place : smaller.top) +
               (sum ? 1 : 0);
    }
    [[nodiscard]] std::int64_t lowest() const noexcept {
        return std::min(larger.bottom, smaller.bottom);
    }
};

// a - b as a sign (`below`: a < b) and a combination of magnitudes; false
// when it is 0.
[[nodiscard]] bool difference_of(bool a_negative, const PlacedDigits& a, bool b_negative, const PlacedDigits& b,
                                 Combination& c, bool& below) noexcept;

// Text into [at, end): `full` once something did not fit.
struct Output {
    char* at = nullptr;
    char* end = nullptr;
    bool full = false;

    void put(char ch) noexcept {
        if (at == end) {
            full = true;
        } else {
            *at++ = ch;
        }
    }
    void put(std::string_view s) noexcept {
        for (const char ch : s) {
            put(ch);
        }
    }
};

// "e-" or "e+" and the exponent's digits.
void put_exponent(Output& out, std::int64_t exponent) noexcept;

// Writes the combination's digits, every one, plainly or (unless
// `always_plain`) with an exponent beyond 1e-30 and 1e+40: false when they
// do not fit.
bool put_exactly(Output& out, Combination c, bool always_plain) noexcept;

// Writes the combination's magnitude rounded up after a few digits: more
// than it, by less than a unit in the last digit kept. When `cut_is_bound`,
// the digits are only cut, for a magnitude known to lie below them.
void put_bound(Output& out, Combination c, bool cut_is_bound) noexcept;

}  // namespace neldec::inline v2::detail
