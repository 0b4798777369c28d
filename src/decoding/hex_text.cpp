/*
 * Parses three bytes written in hex, either as one run of six digits or as three pairs with
 * separators between them. read_encoding trims the blanks, reads the first run and, when that is
 * not the whole text in six digits, goes on with the same run as the first byte. Anything that
 * fits neither form gives an empty optional.
 */
#include <neldec/hex_text.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace neldec::inline v2 {
namespace {

bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}

bool starts_with_0x(std::string_view text, std::size_t at) noexcept {
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// The run of hex digits at `at`, after an optional 0x: its digits' start
// and end.
void hex_run(std::string_view text, std::size_t& at, std::size_t& begin) noexcept {
    if (starts_with_0x(text, at)) {
        at += 2;
    }
    // A 0x is left out of the run, so `at` - `begin` counts digits only, and is 0 when there are
    // none.
    begin = at;
    while (at < text.size() && hex_digit_value(text[at]) >= 0) {
        ++at;
    }
}

// Both characters must be hex digits; the callers check the run's length first.
std::uint8_t byte_at(std::string_view text, std::size_t at) noexcept {
    return static_cast<std::uint8_t>(hex_digit_value(text[at]) << 4 | hex_digit_value(text[at + 1]));
}

}  // namespace

std::optional<Encoding> read_encoding(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    std::size_t end = text.size();
    while (end > at && is_blank(text[end - 1])) {
        --end;
    }
    // Only the end is cut off, so `at` still points at the first character that is not blank.
    text = text.substr(0, end);

    std::size_t begin = 0;
    hex_run(text, at, begin);
    if (at == text.size() && at - begin == 6) {
        return Encoding{byte_at(text, begin), byte_at(text, begin + 2), byte_at(text, begin + 4)};
    }
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            // Blanks, or one separator with blanks around it.
            const std::size_t separator_start = at;
            while (at < text.size() && is_blank(text[at])) {
                ++at;
            }
            if (at < text.size() && (text[at] == ',' || text[at] == ';' || text[at] == ':')) {
                ++at;
                while (at < text.size() && is_blank(text[at])) {
                    ++at;
                }
            } else if (at == separator_start) {
                // Two digits followed by neither a blank nor a separator, as in "41-20" or a text
                // that ends after "41".
                return std::nullopt;
            }
            hex_run(text, at, begin);
        }
        if (at - begin != 2) {
            return std::nullopt;
        }
        bytes[i] = byte_at(text, begin);
    }
    // Refuses whatever follows the third byte, such as a fourth one or a closing comma.
    if (at != text.size()) {
        return std::nullopt;
    }
    return Encoding{bytes[0], bytes[1], bytes[2]};
}

}  // namespace neldec::inline v2
