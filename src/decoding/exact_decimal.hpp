#pragma once

// Exact decimal expansions of binary numbers, for the encoder's comparisons
// and the library's digit strings. Integer arithmetic only, so the digits are
// the same with every C library.
#include <array>

namespace neldec::inline v2::detail {

// A non-negative number as 0.d1 d2 ... dn * 10^exponent, with d1 and dn not
// 0; zero has no digits. 0.5 is {"5", 1, 0} and 1 is {"1", 1, 1}.
struct Decimal {
    std::array<char, 136> digits;
    int count;
    int exponent;
};

// Every digit of |value|, for any finite float and any double of at most 53
// significant bits between 2^-160 and 2^300; outside that, no digits.
[[nodiscard]] Decimal exact_decimal(double value) noexcept;

// The digit of a decimal with weight 10^place: digits[0] has place
// exponent - 1.
[[nodiscard]] int digit_at(const Decimal& d, int place) noexcept;

// The sign of |a| - |b|.
[[nodiscard]] int compare(const Decimal& a, const Decimal& b) noexcept;

// Drops the zeros at either end, keeping the value.
void normalize(Decimal& d) noexcept;

}  // namespace neldec::inline v2::detail
