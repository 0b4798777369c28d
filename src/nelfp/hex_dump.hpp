#pragma once

// The bytes of a hex dump, a line at a time: plain pairs of hex digits
// (xxd -p, od -An -tx1, "0x7D, 0x00", "7D:00:2D"), or the columns of
// xxd, od -tx1 and hexdump -C with their offsets and characters left out
// and their * lines expanded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nelfp {

struct HexDump {
    enum class Form { unknown, plain, xxd, od, hexdump } form = Form::unknown;
    std::uint64_t total = 0;              // bytes so far
    std::vector<std::uint8_t> last_line;  // the bytes of the last line, for *
    bool repeat = false;                  // a * line waits for the next offset
    unsigned radixes = 0;                 // the offset radixes still possible: bits 8, 10, 16
};

// What is wrong with a line: a problem, about `token` when it is not empty.
struct DumpProblem {
    std::string problem;
    std::string token;
};

// Appends the bytes of one line (without its LF) to `bytes`. Returns false,
// with the problem, when the line is not a line of the dump.
[[nodiscard]] bool read_dump_line(HexDump& dump, std::string_view line, std::vector<std::uint8_t>& bytes,
                                  DumpProblem& problem);

// At the dump's end: false when a * line was never resolved.
[[nodiscard]] bool finish_dump(const HexDump& dump, DumpProblem& problem);

}  // namespace nelfp
