/*
 * Reads a line's three hex bytes, trying the library's own forms first and then a looser scan that
 * moves one index left to right and gives nothing unless it reaches the line's end.
 */
#include "record_line.hpp"

#include <array>

namespace neldec_records {
namespace {

bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}

std::size_t past_blanks(std::string_view text, std::size_t at) noexcept {
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace

std::optional<neldec::Encoding> read_line_bytes(std::string_view text) noexcept {
    if (const std::optional<neldec::Encoding> read = neldec::read_encoding(text)) {
        return read;
    }
    // Three bytes of one or two digits, each with an optional 0x, apart by
    // blanks or by one ',', ';' or ':' with blanks around it.
    std::array<std::uint8_t, 3> bytes{};
    std::size_t at = past_blanks(text, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            const std::size_t before = at;
            at = past_blanks(text, at);
            if (at < text.size() && (text[at] == ',' || text[at] == ';' || text[at] == ':')) {
                // Only one mark is passed, so in "7D,,2D" the second comma is met where a digit
                // must be and the line is refused.
                at = past_blanks(text, at + 1);
            } else if (at == before) {
                return std::nullopt;
            }
        }
        if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            at += 2;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // A third digit is read only to be refused below: "7D0" ends with digits at 3, and value
        // stays within 0xFFF however long the run is.
        for (; at < text.size() && hex_digit(text[at]) >= 0 && digits < 3; ++at, ++digits) {
            value = value * 16 + static_cast<unsigned>(hex_digit(text[at]));
        }
        if (digits == 0 || digits > 2) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    // Blanks may trail, but a fourth byte or a note refuses the line.
    if (past_blanks(text, at) != text.size()) {
        return std::nullopt;
    }
    return neldec::Encoding{bytes[0], bytes[1], bytes[2]};
}

}  // namespace neldec_records
