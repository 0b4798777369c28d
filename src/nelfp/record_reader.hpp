#pragma once

// The text form of a record: one line, either three hex bytes separated by
// blanks ("7D 00 2D", each one or two digits, "0x" allowed) or six hex
// digits ("7D002D").
#include <array>
#include <cstdint>
#include <string_view>

namespace nelfp {

enum class LineKind {
    record,     // bytes holds the record
    skipped,    // blank, or a comment starting with #
    malformed,  // problem says why, about `token` when it is not empty
};

struct RecordLine {
    LineKind kind;
    std::array<std::uint8_t, 3> bytes;
    std::string_view problem;
    std::string_view token;  // part of the line
};

// Reads one line without its LF. Leading and trailing blanks and a CR at
// the end are ignored.
[[nodiscard]] RecordLine read_record_line(std::string_view line) noexcept;

}  // namespace nelfp
