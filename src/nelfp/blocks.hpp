#pragma once

// Text input cut into blocks of whole lines for the pipeline, on the
// reading thread, and the lines of a block, on the thread that formats it.
// Before a read that would wait, what has been read is handed over and
// written out, so that output keeps up with a live input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "input.hpp"
#include "pipeline.hpp"

namespace nelfp {

enum class InputEnd {
    done,        // the input's end
    stopped,     // the pipeline wants no more of it
    too_long,    // a line longer than the limit
    read_error,  // `error` says why
};

struct InputResult {
    InputEnd end = InputEnd::done;
    std::uint64_t line = 0;  // too_long: its number; otherwise the lines read, where counted
    int error = 0;           // read_error: errno
};

// Reads `input` into blocks of at most `lines_per_block` whole lines and
// block_bytes bytes, for input number `file`. A line ends with an LF; the
// last may lack it. A line longer than `longest` (a CR before its LF not
// counted) ends the reading when the reader meets it, and the lines before
// it have been handed over; one inside a block is the formatter's to find
// (block_lines() does).
[[nodiscard]] InputResult read_line_blocks(const InputFile& input, Pipeline& pipeline, std::size_t file,
                                           std::size_t lines_per_block, std::size_t longest);

// Whether the eight bytes at `bytes` hold an LF: a test on all of them at
// once, by the carry of a subtraction.
[[nodiscard]] inline bool has_line_end(const char* bytes) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t ones = 0x0101'0101'0101'0101ULL;
    const std::uint64_t zeroed = word ^ (ones * '\n');  // an LF becomes a zero byte
    return ((zeroed - ones) & ~zeroed & (ones * 0x80U)) != 0;
}

// Whether a line is longer than `longest`, a CR at its end not counted.
[[nodiscard]] inline bool line_too_long(std::string_view line, std::size_t longest) noexcept {
    return line.size() - (line.ends_with('\r') ? 1 : 0) > longest;
}

struct BlockLinesEnd {
    InputEnd end = InputEnd::done;  // done, stopped, or too_long
    std::uint64_t line = 0;         // too_long: its number
    std::string_view text;          // too_long: the line
};

// Calls on_line(number, offset, line) for each line of a block that
// read_line_blocks() made, numbered and placed in its input, without its
// LF (a CR before it is left); stops when on_line returns false, and at a
// line longer than `longest`.
template <typename OnLine>
BlockLinesEnd block_lines(const Block& block, std::size_t longest, OnLine&& on_line) {
    const char* at = block.bytes.data();
    const char* const end = at + block.bytes.size();
    std::uint64_t number = block.line;
    std::uint64_t offset = block.offset;
    while (at != end) {
        ++number;
        // Most lines of a dump are "7D 00 2D": one of eight bytes is looked
        // for without a search, and is not too long.
        if (end - at > 8 && at[8] == '\n' && !has_line_end(at)) {
            if (!on_line(number, offset, std::string_view(at, 8))) {
                return {InputEnd::stopped, number, {}};
            }
            at += 9;
            offset += 9;
            continue;
        }
        const auto* const line_end =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const std::string_view line(at, static_cast<std::size_t>((line_end != nullptr ? line_end : end) - at));
        if (line_too_long(line, longest)) {
            return {InputEnd::too_long, number, line};
        }
        if (!on_line(number, offset, line)) {
            return {InputEnd::stopped, number, {}};
        }
        at = line_end != nullptr ? line_end + 1 : end;
        offset += line.size() + 1;
    }
    return {InputEnd::done, number, {}};
}

}  // namespace nelfp
