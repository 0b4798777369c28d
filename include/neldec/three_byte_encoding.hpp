#pragma once

// From a number to the three bytes that decode to it: from decimal text,
// from a double or a float, one at a time or in blocks; and every encoding
// of a value, and its neighbours.
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2 {

// Which decodable value a number goes to when it is none itself. The
// decodable values are those decode() gives for a valid control byte. The
// values are fixed: the page and the Python module pass them as integers.
enum class Rounding : std::uint8_t {
    // The nearest; exactly halfway, the one nearer zero. Toward zero rather
    // than to even, because "even" has no meaning across the 64 scales: the
    // two neighbours may come from different bases and exponents, and the
    // one nearer zero is the one a device can always show.
    nearest = 0,
    down = 1,         // the largest at or below the number
    up = 2,           // the smallest at or above it
    toward_zero = 3,  // down for a number of zero or above, up for a negative one
};

// Every rounding mode, in the order of their values.
inline constexpr std::array<Rounding, 4> roundings = {Rounding::nearest, Rounding::down, Rounding::up,
                                                      Rounding::toward_zero};

// "nearest", "down", "up", "toward_zero"; empty for an unknown value.
[[nodiscard]] std::string_view name_of(Rounding rounding) noexcept;
// What the mode does, in a few words: "the nearest value; exactly halfway,
// the one nearer zero"; empty for an unknown value.
[[nodiscard]] std::string_view meaning_of(Rounding rounding) noexcept;
// The rounding mode of that name, or none: its name, or the name with a
// hyphen for the underscore, as command lines spell it (toward-zero).
[[nodiscard]] std::optional<Rounding> rounding_named(std::string_view name) noexcept;
// The 2.0 form of the lookup: false, and `rounding` untouched, for an unknown name.
[[nodiscard, deprecated("use rounding_named(name), which returns std::optional")]] bool rounding_named(
    std::string_view name, Rounding& rounding) noexcept;

enum class EncodeStatus : std::uint8_t {
    ok = 0,
    not_a_number = 1,  // the text is not a decimal number, or the number is NaN
    out_of_range = 2,  // no decodable value fits the number and the rounding
};

// Every status, in the order of their values.
inline constexpr std::array<EncodeStatus, 3> encode_statuses = {EncodeStatus::ok, EncodeStatus::not_a_number,
                                                                EncodeStatus::out_of_range};

// "ok", "not_a_number", "out_of_range"; empty for an unknown value.
[[nodiscard]] std::string_view name_of(EncodeStatus status) noexcept;

// On success, the chosen value and its canonical encoding; otherwise value 0
// and the encoding {0, 0, 0}, whose valid bit is clear.
struct EncodeResult {
    EncodeStatus status;
    float value;
    Encoding encoding;
};

// Encodes the decimal number that the whole of `number` denotes:
//   [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
// with no blanks; anything else is not_a_number. The rounding works on the
// exact number, whatever its count of digits or its exponent. Under nearest
// the number is out_of_range when it lies beyond the largest (or the most
// negative) value by more than half the gap to that value's inner
// neighbour; the other modes fail only when no value lies on their side.
//
// The canonical encoding of a value has the smallest |mantissa| among its
// encodings, then the smallest control byte: 1 is 40 00 01, 0 is 40 00 00.
[[nodiscard]] EncodeResult encode(std::string_view number, Rounding rounding = Rounding::nearest) noexcept;

// The 1.x name of encode(text).
[[nodiscard, deprecated("use encode(number, rounding)")]] inline EncodeResult encode_three_byte_value(
    std::string_view number, Rounding rounding = Rounding::nearest) noexcept {
    return encode(number, rounding);
}

// Encodes a double or a float, which is an exact binary fraction, so the
// rounding is done once, on the exact number. -0 is 0. NaN is not_a_number.
// +inf goes to the largest value under down and toward_zero and is
// out_of_range otherwise; -inf goes to the most negative value under up and
// toward_zero and is out_of_range otherwise.
[[nodiscard]] EncodeResult encode(double number, Rounding rounding = Rounding::nearest) noexcept;
[[nodiscard]] EncodeResult encode(float number, Rounding rounding = Rounding::nearest) noexcept;

namespace detail {

// The integer types that are numbers: not bool, nor a character type.
template <typename T>
concept counting_integer =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// Whether a number is below zero, for unsigned types too, without a test
// that compilers call always false.
template <counting_integer Integer>
[[nodiscard]] constexpr bool is_negative(Integer number) noexcept {
    if constexpr (std::is_signed_v<Integer>) {
        return number < 0;
    } else {
        return false;
    }
}

// |number| in unsigned arithmetic, where the most negative number's fits.
template <counting_integer Integer>
[[nodiscard]] constexpr std::make_unsigned_t<Integer> magnitude(Integer number) noexcept {
    const auto bits = static_cast<std::make_unsigned_t<Integer>>(number);
    return is_negative(number) ? static_cast<std::make_unsigned_t<Integer>>(0U - bits) : bits;
}

}  // namespace detail

// Encodes an integer exactly, whatever its width: encode(1), encode(-45LL).
// One that a double holds exactly goes as that double; a wider one as its
// decimal digits.
template <detail::counting_integer Integer>
[[nodiscard]] EncodeResult encode(Integer number, Rounding rounding = Rounding::nearest) noexcept {
    constexpr auto exact_in_double = std::int64_t{1} << 53U;
    if constexpr (sizeof(Integer) < sizeof(std::int64_t)) {
        return encode(static_cast<double>(number), rounding);
    } else {
        const bool fits = std::is_signed_v<Integer> ? number >= -static_cast<Integer>(exact_in_double) &&
                                                          number <= static_cast<Integer>(exact_in_double)
                                                    : number <= static_cast<Integer>(exact_in_double);
        if (fits) {
            return encode(static_cast<double>(number), rounding);
        }
        // The digits of any width (__int128 too, which std::to_chars need
        // not take), written from the last: room for every digit and a sign.
        std::array<char, std::numeric_limits<Integer>::digits10 + 2> digits{};
        char* const end = digits.data() + digits.size();
        char* at = end;
        auto left = detail::magnitude(number);
        do {
            *--at = static_cast<char>('0' + static_cast<int>(left % 10U));
            left /= 10U;
        } while (left != 0);
        if (detail::is_negative(number)) {
            *--at = '-';
        }
        return encode(std::string_view(at, static_cast<std::size_t>(end - at)), rounding);
    }
}

// Encodes the longest prefix of [first, last) that is a number in the grammar
// above, as std::from_chars reads one: ptr is where it ended. When no prefix
// is a number, ptr is first, ec is std::errc::invalid_argument and the
// result is not_a_number; when the number is out of range, ec is
// std::errc::result_out_of_range. "0.045;" stops at ';', "1e" and "1e+"
// stop after the 1.
struct EncodeCharsResult {
    const char* ptr;
    std::errc ec;
    EncodeResult result;
};
[[nodiscard]] EncodeCharsResult encode_from_chars(const char* first, const char* last,
                                                  Rounding rounding = Rounding::nearest) noexcept;

// Block encoders: encodes min(numbers.size(), encodings.size(),
// statuses.size()) numbers and returns that count. A failed number's
// encoding is {0, 0, 0}.
[[nodiscard]] std::size_t encode_values(std::span<const double> numbers, std::span<Encoding> encodings,
                                        std::span<EncodeStatus> statuses,
                                        Rounding rounding = Rounding::nearest) noexcept;
[[nodiscard]] std::size_t encode_values(std::span<const float> numbers, std::span<Encoding> encodings,
                                        std::span<EncodeStatus> statuses,
                                        Rounding rounding = Rounding::nearest) noexcept;

// How far an encoded value lies from the number it came from: value -
// number, exactly, for a number in encode()'s grammar, written into
// [first, last) as std::to_chars does: signed, plainly, or with an exponent
// beyond 1e-30 and 1e+40 ("+0.00000000178813934326171875", "-0.5", "0",
// "-1e-999999999999"), with every digit however long the number.
//
// When that text does not fit, `exact` is false and a bound is written
// instead: '<' or '>', then a number that the difference is less or greater
// than; the difference has the sign shown. So
// "<+0.00000000178813934326171875" is a difference above 0 and below that,
// ">-1e-1000000000000000" one below 0 and above that. Numbers with an
// exponent beyond 10^15 (where the library stops counting) always give a
// bound: "<-1e+999999999999999" is a difference below that.
struct DifferenceResult {
    char* ptr;
    std::errc ec;  // invalid_argument for a number outside the grammar or a value that is
                   // not finite, value_too_large when not even the bound fits
    bool exact;
};
[[nodiscard]] DifferenceResult write_difference(char* first, char* last, float value, std::string_view number) noexcept;

// No value has more encodings than zero, which has one for each of the 128
// valid control bytes.
inline constexpr std::size_t max_encodings = 128;

// The first of the encodings of `value` in canonical order (compared as
// numbers, so -0 is 0); none when no encoding decodes to it.
[[nodiscard]] std::optional<Encoding> canonical_encoding(float value) noexcept;

// Counts every encoding that decodes to `value`, and writes as many of them
// as fit into `out`, in canonical order, as snprintf does with text: a
// return above out.size() says the list was cut.
[[nodiscard]] std::size_t encodings_of(float value, std::span<Encoding> out) noexcept;

// The decodable values next to `value`: the largest one below it and the
// smallest one above it, if there is one on that side.
[[nodiscard]] std::optional<float> next_decodable_below(float value) noexcept;
[[nodiscard]] std::optional<float> next_decodable_above(float value) noexcept;

}  // namespace neldec::inline v2
