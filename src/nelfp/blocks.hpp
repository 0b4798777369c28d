#pragma once

// Input cut into blocks for the pipeline, on the reading thread: text a
// block of whole lines at a time, packed records a block of whole records;
// and the lines of a block, on the thread that formats it. Before a read
// that would wait, what has been read is handed over and written out, so
// that output keeps up with a live input.
#include <neldec/three_byte_value.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input.hpp"
#include "pipeline.hpp"
#include "progress.hpp"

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
[[nodiscard]] InputResult read_line_blocks(const Input& input, Pipeline& pipeline, std::uint64_t file,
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
                return {InputEnd::stopped, number};
            }
            at += 9;
            offset += 9;
            continue;
        }
        const auto* const line_end =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const std::string_view line(at, static_cast<std::size_t>((line_end != nullptr ? line_end : end) - at));
        if (line_too_long(line, longest)) {
            return {InputEnd::too_long, number};
        }
        if (!on_line(number, offset, line)) {
            return {InputEnd::stopped, number};
        }
        at = line_end != nullptr ? line_end + 1 : end;
        offset += line.size() + 1;
    }
    return {InputEnd::done, number};
}

// Calls on_line(number, line) for each line of `input`, numbered from 1,
// without its LF (a CR before it is left, but not counted against
// `longest`); a last line without an LF counts. Stops when on_line returns
// false. Before a read that would wait, calls hand_over(), which hands
// what is read to `pipeline`, and has it written out.
template <typename OnLine, typename HandOver>
InputResult read_input_lines(const Input& input, Pipeline& pipeline, std::size_t longest, OnLine&& on_line,
                             HandOver&& hand_over) {
    std::vector<char> chunk(std::size_t{1} << 16U);
    std::string partial;
    std::uint64_t number = 0;
    for (;;) {
        const bool waits = input_would_wait(input);
        if (waits) {
            hand_over();
            pipeline.input_waits();
        }
        const std::ptrdiff_t got = read_input(input, chunk.data(), chunk.size());
        if (waits) {
            pipeline.input_came();
        }
        if (got < 0) {
            return {InputEnd::read_error, number, errno};
        }
        if (got == 0) {
            break;
        }
        progress_bytes(static_cast<std::size_t>(got));
        std::string_view data(chunk.data(), static_cast<std::size_t>(got));
        while (!data.empty()) {
            const std::size_t end = data.find('\n');
            if (end == std::string_view::npos) {
                if (partial.size() + data.size() > longest + 1) {
                    return {InputEnd::too_long, number + 1};
                }
                partial.append(data);
                break;
            }
            std::string_view line = data.substr(0, end);
            if (!partial.empty()) {
                partial.append(line);
                line = partial;
            }
            if (line_too_long(line, longest)) {
                return {InputEnd::too_long, number + 1};
            }
            ++number;
            if (!on_line(number, line)) {
                return {InputEnd::stopped, number};
            }
            partial.clear();
            data.remove_prefix(end + 1);
        }
    }
    if (!partial.empty()) {
        if (line_too_long(partial, longest)) {
            return {InputEnd::too_long, number + 1};
        }
        ++number;
        if (!on_line(number, std::string_view(partial))) {
            return {InputEnd::stopped, number};
        }
    }
    return {InputEnd::done, number};
}

// Packed records of a layout, from a file or a hex dump's bytes, cut into
// blocks of at most `per_block` whole records. A block holds each record's
// whole stride, or for a stride longer than packed_keep_limit only its
// three bytes: block_layout() says which, and Block::offset is the input
// offset of its first record.
struct PackedReader {
    Pipeline* pipeline = nullptr;
    std::size_t stride = 3;
    std::size_t keep = 3;  // bytes of each record kept in a block
    std::size_t per_block = 1;
    std::uint64_t skip = 0;     // bytes still to pass before the next record
    std::uint64_t left = 0;     // records still wanted, after those handed over
    std::uint64_t offset = 0;   // the input offset of the next byte
    std::size_t in_block = 0;   // whole records in the block being filled
    std::size_t partial = 0;    // bytes of the next record in it
    std::vector<char> staging;  // reads that cannot go straight into a block
};

inline constexpr std::size_t packed_keep_limit = 64;

// The layout of a block's bytes.
[[nodiscard]] inline neldec::RecordLayout block_layout(neldec::RecordLayout layout) noexcept {
    return {layout.order, layout.stride > packed_keep_limit ? 3 : layout.stride};
}

// A block's bytes as the unsigned bytes they are.
[[nodiscard]] inline std::span<const std::uint8_t> packed_bytes(const Block& block) noexcept {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char and its unsigned twin alias
    return {reinterpret_cast<const std::uint8_t*>(block.bytes.data()), block.bytes.size()};
}

// Starts reading input number `file`: `skip` bytes, then at most `count`
// records.
void start_packed(PackedReader& reader, Pipeline& pipeline, std::uint64_t file, neldec::RecordLayout layout,
                  std::uint64_t skip, std::uint64_t count, std::size_t per_block);

// Takes bytes of the input.
void feed_packed(PackedReader& reader, std::span<const std::uint8_t> bytes);

// Where the next read goes (into the block itself when it can), and the
// count it got there.
[[nodiscard]] std::span<char> packed_read_space(PackedReader& reader);
void packed_read(PackedReader& reader, std::size_t count);

// Hands over the whole records read so far.
void hand_over_packed(PackedReader& reader);

// Whether every record wanted has been handed over.
[[nodiscard]] inline bool packed_done(const PackedReader& reader) noexcept {
    return reader.left == 0;
}

// At the input's end: hands over what is left. Returns the bytes of a
// record cut short by the end (0, 1 or 2), and sets `offset` to its
// offset.
[[nodiscard]] std::size_t finish_packed(PackedReader& reader, std::uint64_t& offset);

}  // namespace nelfp
