#pragma once

// The library's one reading of decimal numbers, for the encoder and the
// difference writer:
//   [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace neldec::inline v2::detail {

// Far beyond the decimal exponent of any decodable value; the cap keeps the
// exponent arithmetic from overflowing.
inline constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;

// A decimal number read in place, |number| = 0.d1 d2 ... * 10^exponent with
// d1 not 0. `digits` runs from d1 to the text's last digit and may hold the
// decimal point, which readers skip; zero has no digits.
struct DecimalNumber {
    bool negative = false;
    std::string_view digits;
    std::int64_t exponent = 0;
    // The text's exponent reached the cap: the number lies yet farther from
    // 1 than `exponent` says.
    bool capped = false;
    // The first (up to) 19 significant digits as an integer, how many they
    // are, and whether the digits after them are all 0: then |number| is
    // leading * 10^(exponent - leading_count) exactly.
    std::uint64_t leading = 0;
    int leading_count = 0;
    bool leading_is_all = true;
    // `leading` up to its last digit that is not 0, and how many digits
    // that is: 21.50 gives 215 and 3.
    std::uint64_t trimmed = 0;
    int trimmed_count = 0;
};

// Reads the longest prefix of `text` that is a number, as std::from_chars
// does, and returns where it ends: 0 when no prefix is a number.
[[nodiscard]] std::size_t read_decimal_number(std::string_view text, DecimalNumber& number) noexcept;

// Reads the whole of `text`; false when it is not a number.
[[nodiscard]] inline bool parse_decimal_number(std::string_view text, DecimalNumber& number) noexcept {
    return !text.empty() && read_decimal_number(text, number) == text.size();
}

}  // namespace neldec::inline v2::detail
