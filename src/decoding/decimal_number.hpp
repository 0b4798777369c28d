#pragma once

// The library's one reading of decimal numbers, for the encoder and the
// difference writer:
//   [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "small_build.hpp"

#if defined(__GNUC__) && !NELDEC_SMALL
#define NELDEC_READING [[gnu::always_inline]] inline
#else
#define NELDEC_READING inline
#endif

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

// The reading's steps.
namespace reading {

inline bool is_digit(char c) noexcept {
    return static_cast<unsigned char>(c - '0') < 10;
}

inline std::int64_t capped(std::size_t length) noexcept {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(length, exponent_cap));
}

inline void take_digit(DecimalNumber& number, char c) noexcept {
    if (number.leading_count < 19) {
        number.leading = number.leading * 10 + static_cast<unsigned>(c - '0');
        ++number.leading_count;
        if (c != '0') {
            number.trimmed = number.leading;
            number.trimmed_count = number.leading_count;
        }
    } else if (c != '0') {
        number.leading_is_all = false;
    }
}

// The digits of a run as one integer, and that integer up to the last digit
// that is not 0, with where that digit is. Past 19 digits the integers wrap,
// and the caller reads the digits again.
struct Run {
    std::uint64_t value;
    std::uint64_t trimmed;
    const char* last;  // the last digit that is not 0, or null
};

// Selects rather than branches: where a run's zeros fall depends on the data.
inline const char* read_run(const char* at, const char* end, Run& run) noexcept {
    for (; at != end && is_digit(*at); ++at) {
        run.value = run.value * 10 + static_cast<unsigned>(*at - '0');
        const bool nonzero = *at != '0';
        run.trimmed = nonzero ? run.value : run.trimmed;
        run.last = nonzero ? at : run.last;
    }
    return at;
}

}  // namespace reading

// Reads the longest prefix of `text` that is a number, as std::from_chars
// does, and returns where it ends: 0 when no prefix is a number. Inlined
// into each reader, where the call and the number's trip through memory
// took 4 to 9% of a text's encoding; the small build keeps one copy.
[[nodiscard]] NELDEC_READING std::size_t read_decimal_number(std::string_view text, DecimalNumber& number) noexcept {
    number = {};
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    if (at != end && (*at == '+' || *at == '-')) {
        number.negative = *at == '-';
        ++at;
    }
    const char* const integer_begin = at;
    while (at != end && *at == '0') {
        ++at;
    }
    const char* first = at;  // the first digit that is not 0, once the zeros after the point are passed
    reading::Run run{0, 0, nullptr};
    at = reading::read_run(at, end, run);
    const char* const integer_end = at;
    const char* fraction_begin = at;
    const char* fraction_end = at;
    if (at != end && *at == '.') {
        fraction_begin = ++at;
        if (first == integer_end) {
            while (at != end && *at == '0') {
                ++at;
            }
            first = at;
        }
        at = reading::read_run(at, end, run);
        fraction_end = at;
    }
    if (integer_end == integer_begin && fraction_end == fraction_begin) {
        number = {};
        return 0;
    }
    std::int64_t exponent = 0;
    if (at != end && (*at == 'e' || *at == 'E')) {
        const char* digits = at + 1;
        bool negative = false;
        if (digits != end && (*digits == '+' || *digits == '-')) {
            negative = *digits == '-';
            ++digits;
        }
        if (digits != end && reading::is_digit(*digits)) {
            for (at = digits; at != end && reading::is_digit(*at); ++at) {
                exponent = std::min(exponent * 10 + (*at - '0'), exponent_cap);
            }
            number.capped = exponent == exponent_cap;
            exponent = negative ? -exponent : exponent;
        }
    }
    if (run.last == nullptr) {
        const bool negative = number.negative;
        number = {};
        number.negative = negative;
        return static_cast<std::size_t>(at - begin);  // zero, whatever its sign
    }
    const bool in_integer = first < integer_end;
    // The point, when it lies between the first digit and the last.
    const auto point = static_cast<std::size_t>(in_integer && fraction_end > integer_end);
    if (in_integer) {
        number.exponent = exponent + reading::capped(static_cast<std::size_t>(integer_end - first));
    } else {
        number.exponent = exponent - reading::capped(static_cast<std::size_t>(first - fraction_begin));
    }
    const char* const digits_end = fraction_end > integer_end ? fraction_end : integer_end;
    number.digits = std::string_view(first, static_cast<std::size_t>(digits_end - first));
    if (number.digits.size() - point <= 19) {
        number.leading = run.value;
        number.leading_count = static_cast<int>(number.digits.size() - point);
        number.trimmed = run.trimmed;
        number.trimmed_count =
            static_cast<int>(run.last - first + 1) - static_cast<int>(in_integer && run.last > integer_end);
    } else {
        for (const char c : number.digits) {
            if (c != '.') {
                reading::take_digit(number, c);
            }
        }
    }
    return static_cast<std::size_t>(at - begin);
}

// Reads the whole of `text`; false when it is not a number.
[[nodiscard]] NELDEC_READING bool parse_decimal_number(std::string_view text, DecimalNumber& number) noexcept {
    return !text.empty() && read_decimal_number(text, number) == text.size();
}

}  // namespace neldec::inline v2::detail
