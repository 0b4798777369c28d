#pragma once

// Text records: a line of three hex bytes, as nelfp decode reads them
// without --binary or --hex.
#include <neldec/hex_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hex_digits.hpp"
#include "text.hpp"

namespace neldec_records {

// What a line that is no text record is, in every message that says so.
inline constexpr std::string_view not_a_record_text = "not three hex bytes or six hex digits";

// The longest line a text input may have, its LF and a CR before it not
// counted.
inline constexpr std::size_t longest_line = 4096;

// The three bytes of a line of a file (a text record, a setpoint table's
// bytes): neldec::read_encoding()'s forms, and three bytes of one or two
// digits each, as text records have been read since 1.1 ("7D 0 2D",
// "0x7D 0x0 0x2D", "7D,0,2D"). Fields that are typed into take the
// library's forms alone, in which a byte is two digits.
[[nodiscard]] std::optional<neldec::Encoding> read_line_bytes(std::string_view text) noexcept;

// Without a trailing # comment, trimmed.
[[nodiscard]] constexpr std::string_view without_comment(std::string_view line) noexcept {
    return trimmed(line.substr(0, line.find('#')));
}

enum class LineKind : std::uint8_t {
    record,     // encoding holds the record
    skipped,    // blank, or only a comment
    malformed,  // not a record
};

struct RecordLine {
    LineKind kind;
    neldec::Encoding encoding;
};

// read_record_line() for any line.
[[nodiscard]] inline RecordLine read_any_record_line(std::string_view line) noexcept {
    line = without_comment(line);
    if (line.empty()) {
        return {LineKind::skipped, {}};
    }
    const auto encoding = read_line_bytes(line);
    return encoding ? RecordLine{LineKind::record, *encoding} : RecordLine{LineKind::malformed, {}};
}

// Reads one line without its LF: the three bytes in any form
// read_line_bytes() takes ("7D 00 2D", "7D002D", "7D 0 2D",
// "0x7D 0x00 0x2D", "7D,00,2D"), then an optional # comment. The common
// form, "7D 00 2D", is read here, inline, as a dump has millions of such
// lines.
[[nodiscard]] inline RecordLine read_record_line(std::string_view line) noexcept {
    if (line.size() == 8 && line[2] == ' ' && line[5] == ' ') {
        const int c1 = hex_digit(line[0]);
        const int c0 = hex_digit(line[1]);
        const int h1 = hex_digit(line[3]);
        const int h0 = hex_digit(line[4]);
        const int l1 = hex_digit(line[6]);
        const int l0 = hex_digit(line[7]);
        if ((c1 | c0 | h1 | h0 | l1 | l0) >= 0) {
            return {LineKind::record,
                    {static_cast<std::uint8_t>(c1 << 4 | c0), static_cast<std::uint8_t>(h1 << 4 | h0),
                     static_cast<std::uint8_t>(l1 << 4 | l0)}};
        }
    }
    return read_any_record_line(line);
}

}  // namespace neldec_records
