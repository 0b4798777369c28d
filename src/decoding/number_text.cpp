// The texts of a value: std::to_chars's where the C++ library has it and the
// build is not a small one, the library's own integer arithmetic elsewhere
// and for neldec's two decimals.
#include <neldec/number_text.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <system_error>
#include <version>

#include "fast_fixed.hpp"
#include "portable_text.hpp"
#include "small_build.hpp"

#if defined(__cpp_lib_to_chars) && !NELDEC_SMALL
#define NELDEC_HAVE_FLOAT_TO_CHARS 1
#else
#define NELDEC_HAVE_FLOAT_TO_CHARS 0
#endif

namespace neldec::inline v2 {

// Integer arithmetic is the faster way here, whatever the C++ library.
NumberText fixed_text(float value) noexcept {
    return detail::portable_fixed_text(value);
}

#if NELDEC_HAVE_FLOAT_TO_CHARS
namespace {

template <typename Value, typename... Format>
NumberText to_chars_text(Value value, Format... format) noexcept {
    NumberText text{};
    const auto [end, error] = std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), value, format...);
    text.size = error == std::errc{} ? static_cast<std::size_t>(end - text.chars.data()) : 0;
    return text;
}

}  // namespace

NumberText shortest_text(float value) noexcept {
    return to_chars_text(value);
}

NumberText exact_text(float value) noexcept {
    // Every float's exact value ends within 149 places after the point.
    NumberText text = to_chars_text(static_cast<double>(value), std::chars_format::fixed, 149);
    const std::string_view digits = text.view();
    if (digits.find('.') != std::string_view::npos) {
        while (text.size > 0 && text.chars[text.size - 1] == '0') {
            --text.size;
        }
        if (text.size > 0 && text.chars[text.size - 1] == '.') {
            --text.size;
        }
    }
    return text;
}
#else

NumberText shortest_text(float value) noexcept {
    return detail::portable_shortest_text(value);
}

NumberText exact_text(float value) noexcept {
    return detail::portable_exact_text(value);
}
#endif

NumberText text_of(float value, TextFormat format) noexcept {
    switch (format) {
    case TextFormat::shortest:
        return shortest_text(value);
    case TextFormat::exact:
        return exact_text(value);
    case TextFormat::fixed:
        break;
    }
    return fixed_text(value);
}

namespace {

// A text copied into [first, last), as to_chars writes it.
std::to_chars_result copied(const NumberText& text, char* first, char* last) noexcept {
    if (static_cast<std::size_t>(last - first) < text.size || text.size == 0) {
        return {last, std::errc::value_too_large};
    }
    return {std::copy_n(text.chars.data(), text.size, first), std::errc{}};
}

// to_chars for all but the common case, apart so that the common case
// needs no room on the stack.
[[gnu::noinline]] std::to_chars_result to_chars_other(char* first, char* last, float value,
                                                      TextFormat format) noexcept {
    return copied(text_of(value, format), first, last);
}

}  // namespace

namespace detail {

std::to_chars_result fixed_to_chars(char* first, char* last, float value) noexcept {
    const auto room = static_cast<std::size_t>(last - first);
#if NELDEC_SMALL
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x7F800000U) != 0x7F800000U && room >= longest_fixed_text) {
        return {write_small_fixed(first, value), std::errc{}};
    }
#else
    if (std::fabs(value) < fast_fixed_limit && room >= longest_fast_fixed) {
        return {write_fast_fixed(first, value), std::errc{}};
    }
#endif
    return copied(fixed_text(value), first, last);
}

}  // namespace detail

std::to_chars_result to_chars(char* first, char* last, float value, TextFormat format) noexcept {
    // Fixed texts straight into the caller's buffer, the common case.
    if (format == TextFormat::fixed) {
        return detail::fixed_to_chars(first, last, value);
    }
    return to_chars_other(first, last, value, format);
}

namespace {

// A valid result's line.
char* write_fixed_line(char* out, float value) noexcept {
    // Every decoded value is below the limit.
    out = std::fabs(value) < detail::fast_fixed_limit
              ? detail::write_fast_fixed(out, value)
              : to_chars_other(out, out + fixed_line_room - 1, value, TextFormat::fixed).ptr;
    *out++ = '\n';
    return out;
}

// The lines of results with a branch on each.
char* write_each_line(std::span<const DecodeResult> results, std::string_view invalid, char* out) noexcept {
    for (const DecodeResult result : results) {
        if (result.valid) {
            out = write_fixed_line(out, result.value);
        } else {
            out = std::copy(invalid.begin(), invalid.end(), out);
            *out++ = '\n';
        }
    }
    return out;
}

// Invalid lines of up to eight characters, four in one 32-byte copy.
struct InvalidLines {
    std::array<char, 32> four;
    std::size_t size;  // of one line
};

// Writes `count` invalid lines, 32 bytes in any case: these have room
// wherever a record's line is to follow.
char* write_invalid_lines(char* out, const InvalidLines& lines, std::size_t count) noexcept {
    while (count > 4) {
        std::memcpy(out, lines.four.data(), lines.four.size());
        out += 4 * lines.size;
        count -= 4;
    }
    std::memcpy(out, lines.four.data(), lines.four.size());
    return out + count * lines.size;
}

}  // namespace

char* fixed_lines(std::span<const DecodeResult> results, std::string_view invalid, char* out) noexcept {
    const std::size_t line = invalid.size() + 1;
    if (line > 8) {
        return write_each_line(results, invalid, out);
    }
    InvalidLines lines{{}, line};
    for (std::size_t i = 0; i < 4; ++i) {
        std::copy(invalid.begin(), invalid.end(), lines.four.begin() + static_cast<std::ptrdiff_t>(i * line));
        lines.four.at(i * line + invalid.size()) = '\n';
    }
    // Where records are valid or not at random, a branch on each would be
    // mispredicted often: the valid ones are listed first, without a
    // branch, and the invalid lines between two of them written at once.
    // Where nearly all are valid, as in a logger's dump, the branch is
    // foreseen, and costs less than the list.
    constexpr std::size_t chunk = 512;
    std::array<std::uint16_t, chunk> valid_at{};
    for (std::size_t first = 0; first < results.size(); first += chunk) {
        const std::span<const DecodeResult> these = results.subspan(first, std::min(chunk, results.size() - first));
        std::size_t valid = 0;
        for (std::size_t i = 0; i < these.size(); ++i) {
            valid_at[valid] = static_cast<std::uint16_t>(i);
            valid += static_cast<std::size_t>(these[i].valid);
        }
        if (8 * (these.size() - valid) < these.size()) {
            out = write_each_line(these, invalid, out);
            continue;
        }
        std::size_t next = 0;  // the first record not written
        for (std::size_t v = 0; v < valid; ++v) {
            const std::size_t at = valid_at[v];
            out = write_invalid_lines(out, lines, at - next);
            out = write_fixed_line(out, these[at].value);
            next = at + 1;
        }
        if (next != these.size()) {
            out = write_invalid_lines(out, lines, these.size() - next);
        }
    }
    return out;
}

}  // namespace neldec::inline v2
