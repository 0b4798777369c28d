#pragma once

// Input read a line at a time, with a limit on the line's length.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "records/record_line.hpp"

namespace nelfp {

using neldec_records::longest_line;
using neldec_records::without_comment;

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
// against `longest`); a last line without an LF counts. on_bytes(chunk)
// is shown every chunk read. At most `longest` + 1 bytes of a line are held:
// a longer one ends the reading, whatever its length.
template <typename OnLine, typename OnBytes>
LinesResult read_lines(std::FILE* file, std::size_t longest, OnLine&& on_line, OnBytes&& on_bytes) {
    std::array<char, 1 << 16> chunk{};
    std::string partial;
    std::uint64_t number = 0;
    std::size_t got = 0;
    // A CR at the end of a line does not count against the limit.
    const auto too_long = [&](std::string_view line) { return line.size() - (line.ends_with('\r') ? 1 : 0) > longest; };
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        std::string_view data(chunk.data(), got);
        on_bytes(data);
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
