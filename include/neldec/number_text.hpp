#pragma once

// Decimal texts of decoded values, written in integer arithmetic, so that
// they are the same with every C library and in every build, the browser's
// included.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2 {

// Room for the longest text below. The longest is the exact text of the
// smallest negative subnormal float: its lowest bit weighs 2^-149, so its
// digits end 149 places after the point, behind "-0.": 152 characters.
// Decodable values and their products stay within 80; the tests write the
// longest text of every kind.
inline constexpr std::size_t max_text_length = 192;

// A text held in place, long enough for any of the texts below.
struct NumberText {
    std::array<char, max_text_length> chars;
    std::size_t size;

    [[nodiscard]] std::string_view view() const noexcept {
        return {chars.data(), size};
    }
};

// The three texts of a value that every front end offers. The values are
// fixed: the page passes them as integers.
enum class TextFormat : std::uint8_t {
    fixed = 0,     // fixed_text: neldec's two decimals
    shortest = 1,  // shortest_text: the shortest that reads back
    exact = 2,     // exact_text: every digit
};

// Every text format, in the order of their values.
inline constexpr std::array<TextFormat, 3> text_formats = {TextFormat::fixed, TextFormat::shortest, TextFormat::exact};

// "fixed", "shortest", "exact"; empty for an unknown value.
[[nodiscard]] std::string_view name_of(TextFormat format) noexcept;
// The text format of that name, or none.
[[nodiscard]] std::optional<TextFormat> text_format_named(std::string_view name) noexcept;
// The 2.0 form of the lookup: false, and `format` untouched, for an unknown name.
[[nodiscard, deprecated("use text_format_named(name), which returns std::optional")]] bool text_format_named(
    std::string_view name, TextFormat& format) noexcept;

// Writes the text of `value` in `format` into [first, last), as
// std::to_chars does: {end of the text, errc{}}, or {last,
// errc::value_too_large} when it does not fit, with the range's contents
// unspecified. No text is longer than max_text_length.
[[nodiscard]] std::to_chars_result to_chars(char* first, char* last, float value, TextFormat format) noexcept;

// Room fixed_lines() needs for each result: the longest fixed text of a
// float, 43 characters, its LF, and room to write in whole words.
inline constexpr std::size_t fixed_line_room = 64;

// The lines of a dump of records, a block at a time: for each result the
// fixed text of its value, as to_chars writes it, or `invalid` where the
// result is not valid, and an LF, into [first, last). Returns {end of the
// lines, errc{}}; or, when they do not all fit, {end of the whole lines
// that do, errc::value_too_large}; or {first, errc::invalid_argument} when
// `invalid` is longer than fixed_line_room - 1 characters. Bytes past the
// returned end are unspecified. A range of fixed_line_room characters a
// result always fits, and is written fastest.
[[nodiscard]] std::to_chars_result fixed_lines(char* first, char* last, std::span<const DecodeResult> results,
                                               std::string_view invalid) noexcept;

// The first form, with no end: writes the same lines at `out`, which has room
// for fixed_line_room characters a result, the bytes after the returned end
// included, and `invalid` is at most fixed_line_room - 1 characters, neither
// checked. Returns the end of the lines.
[[nodiscard, deprecated("use fixed_lines(first, last, results, invalid)")]] char* fixed_lines(
    std::span<const DecodeResult> results, std::string_view invalid, char* out) noexcept;

// The text of a value in a format, held in place.
[[nodiscard]] NumberText text_of(float value, TextFormat format) noexcept;

// Two decimals, rounded to the nearest hundredth (ties to even) from the
// float's exact value, as neldec prints it ("%2.2f" of an exact printf):
// "0.05", "-0.00" for a negative value that rounds to zero,
// "65535000790890971136.00".
[[nodiscard]] NumberText fixed_text(float value) noexcept;

// The shortest text that reads back as the same float, in plain or
// exponent form, whichever is shorter: "0.045", "1e-16", "6.5535e+19";
// the same text as std::to_chars(value).
[[nodiscard]] NumberText shortest_text(float value) noexcept;

// Every digit of the float's exact value, with no exponent, no trailing
// zeros and no point for an integer: "0.04500000178813934326171875", "1".
[[nodiscard]] NumberText exact_text(float value) noexcept;

// mantissa * base ^ exponent of a control byte (its valid bit is not
// looked at) and mantissa word, every digit, before any rounding:
// "0.045" for 7D 00 2D.
[[nodiscard]] NumberText exact_product_text(Encoding e) noexcept;
[[nodiscard]] NumberText exact_product_text(std::uint8_t control, std::uint16_t word) noexcept;

// The decoded float's exact value minus the exact product, every digit,
// signed as write_difference() and Explanation::rounding_error are:
// "+0.00000000178813934326171875" for 7D 00 2D, "0" where the float is exact.
[[nodiscard]] NumberText rounding_error_text(Encoding e) noexcept;
[[nodiscard]] NumberText rounding_error_text(std::uint8_t control, std::uint16_t word) noexcept;

}  // namespace neldec::inline v2
