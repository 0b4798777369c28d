#pragma once

// What every dump form's reader takes from a line: its characters, the
// shape it was read as, and a problem quoted as the messages quote it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_digits.hpp"
#include "records/hex_dump.hpp"
#include "records/text.hpp"

namespace neldec_records::dump {

// The most of a token a message quotes.
inline constexpr std::size_t token_quoted = 64;
// The most digits an offset has: 2^64 in octal.
inline constexpr std::size_t longest_offset = 22;

[[nodiscard]] constexpr bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}

[[nodiscard]] constexpr bool is_separator(char c) noexcept {
    return is_blank(c) || c == ',' || c == ';' || c == ':' || c == '\r';
}

// od and hexdump write their digits in lower case.
[[nodiscard]] constexpr bool is_lower_hex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

[[nodiscard]] inline bool is_hex(char c) noexcept {
    return hex_digit(c) >= 0;
}

[[nodiscard]] constexpr bool is_octal(char c) noexcept {
    return c >= '0' && c <= '7';
}

[[nodiscard]] constexpr bool is_decimal(char c) noexcept {
    return c >= '0' && c <= '9';
}

[[nodiscard]] inline bool all_of(std::string_view text, bool (*test)(char) noexcept) noexcept {
    return std::all_of(text.begin(), text.end(), test);
}

[[nodiscard]] inline std::size_t run_of(std::string_view text, std::size_t at, bool (*test)(char) noexcept) noexcept {
    while (at < text.size() && test(text[at])) {
        ++at;
    }
    return at;
}

[[nodiscard]] DumpProblem problem(std::uint64_t line, std::string_view token, std::string what);

// A '*' line in a dump without offsets.
inline constexpr std::string_view repeat_without_offsets =
    "a '*' line stands for repeated lines, whose count only offsets give: dump with -v";

// A line as a form reads it: one of its lines of bytes (data), its last
// offset alone (end), a line of its shape that is wrong (bad), or none of
// its lines (other).
struct Parsed {
    enum class Shape : std::uint8_t { other, bad, data, end };
    Shape shape = Shape::other;
    std::string_view offset;
    std::string_view token;  // for a bad line
    std::string what;
};

[[nodiscard]] Parsed bad(std::string_view token, std::string what);

// Whether a character column shows the bytes read, as the tools show them.
[[nodiscard]] bool characters_match(std::string_view characters, const std::vector<std::uint8_t>& bytes) noexcept;

// The refusal of a character column that does not show the bytes, as
// characters_match() found.
[[nodiscard]] Parsed characters_differ(std::string_view characters);

// Blanks (two at least) and then exactly one character for each byte.
[[nodiscard]] Parsed character_column(std::string_view rest, const std::vector<std::uint8_t>& bytes, Parsed line);

void append_pairs(std::string_view digits, std::vector<std::uint8_t>& bytes);

// The words of a line, between blanks.
[[nodiscard]] std::vector<std::string_view> words_of(std::string_view text);

// Whether the words from `from` on are all `test`'s characters, each
// `width` wide unless it is 0.
[[nodiscard]] bool all_words(const std::vector<std::string_view>& words, std::size_t from, bool (*test)(char) noexcept,
                             std::size_t width = 0);

}  // namespace neldec_records::dump
