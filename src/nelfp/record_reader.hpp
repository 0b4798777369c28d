#pragma once

// Input read a line at a time: the text form of a record, and the lines of
// any input with their limit.
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "records/hex_digits.hpp"
#include "records/text.hpp"

namespace nelfp {

// The longest line a text input may have, its LF and a CR before it not
// counted.
inline constexpr std::size_t longest_line = 4096;

using neldec_records::trimmed;

// Without a trailing # comment, trimmed.
[[nodiscard]] std::string_view without_comment(std::string_view line) noexcept;

enum class LineKind {
    record,     // encoding holds the record
    skipped,    // blank, or only a comment
    malformed,  // not a record
};

struct RecordLine {
    LineKind kind;
    neldec::Encoding encoding;
};

// read_record_line() for any line.
[[nodiscard]] RecordLine read_any_record_line(std::string_view line) noexcept;

// Reads one line without its LF: the three bytes in any form
// read_encoding() takes ("7D 00 2D", "7D002D", "0x7D 0x00 0x2D", "7D,00,2D"),
// then an optional # comment. The common form, "7D 00 2D", is read here,
// inline, as a dump has millions of such lines.
[[nodiscard]] inline RecordLine read_record_line(std::string_view line) noexcept {
    if (line.size() == 8 && line[2] == ' ' && line[5] == ' ') {
        using neldec_records::hex_digit;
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

enum class LinesEnd {
    done,        // the input's end
    stopped,     // on_line returned false
    too_long,    // the line after `lines` is longer than the limit
    read_error,  // errno says why
};

struct LinesResult {
    LinesEnd end;
    std::uint64_t lines;  // lines read
};

// Whether the eight bytes at `bytes` hold an LF: a test on all of them at
// once, by the carry of a subtraction.
[[nodiscard]] inline bool has_line_end(const char* bytes) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t ones = 0x0101'0101'0101'0101ULL;
    const std::uint64_t zeroed = word ^ (ones * '\n');  // an LF becomes a zero byte
    return ((zeroed - ones) & ~zeroed & (ones * 0x80U)) != 0;
}

// Calls on_line(number, line) for each line of `file`, numbered from 1,
// without its LF (a CR before it is left for the caller, but not counted
// against `longest`); a last line without an LF counts. on_bytes(count)
// hears of every chunk read.
template <typename OnLine, typename OnBytes>
LinesResult read_lines(std::FILE* file, std::size_t longest, OnLine&& on_line, OnBytes&& on_bytes) {
    std::array<char, 1 << 16> chunk{};
    std::string partial;
    std::uint64_t number = 0;
    std::size_t got = 0;
    // A CR at the end of a line does not count against the limit.
    const auto too_long = [&](std::string_view line) { return line.size() - (line.ends_with('\r') ? 1 : 0) > longest; };
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        on_bytes(got);
        std::string_view data(chunk.data(), got);
        while (!data.empty()) {
            // Most lines of a dump are "7D 00 2D": one of eight bytes is
            // looked for without a search.
            const std::size_t end = partial.empty() && data.size() > 8 && data[8] == '\n' && !has_line_end(data.data())
                                        ? 8
                                        : data.find('\n');
            if (end == std::string_view::npos) {
                if (partial.size() + data.size() > longest + 1) {
                    return {LinesEnd::too_long, number};
                }
                partial.append(data);
                break;
            }
            std::string_view line = data.substr(0, end);
            if (!partial.empty()) {
                partial.append(line);
                line = partial;
            }
            if (too_long(line)) {
                return {LinesEnd::too_long, number};
            }
            ++number;
            if (!on_line(number, line)) {
                return {LinesEnd::stopped, number};
            }
            partial.clear();
            data.remove_prefix(end + 1);
        }
    }
    if (std::ferror(file) != 0) {
        return {LinesEnd::read_error, number};
    }
    if (!partial.empty()) {
        if (too_long(partial)) {
            return {LinesEnd::too_long, number};
        }
        ++number;
        if (!on_line(number, std::string_view(partial))) {
            return {LinesEnd::stopped, number};
        }
    }
    return {LinesEnd::done, number};
}

}  // namespace nelfp
