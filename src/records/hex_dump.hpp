#pragma once

// Hex dumps read back into bytes, one line at a time, for nelfp and the
// page: plain streams of hex byte pairs ("7D 00 2D", "7d002d40ffff" as
// xxd -p writes, "0x7D,0x00;0x2D") and the dumps of xxd, od -tx1 (with an
// offset in any -A radix, or none) and hexdump -C, whose offset and
// character columns are skipped. A '*' line, which od and hexdump write for
// lines that repeat the one before, is expanded from the next offset;
// without offsets it is refused, since the count of bytes it stands for is
// lost. No byte is ever dropped silently: a line that does not fit the
// dump's form is a problem.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace neldec_records {

struct HexDumpReader {
    enum class Form : std::uint8_t {
        unknown,  // no line with bytes yet
        plain,    // hex pairs only (xxd -p, od -An, typed bytes)
        xxd,      // "00000010: 7d00 2d40  }.-@"
        offsets,  // od's or hexdump -C's "0000020 7d 00 2d" and "00000010  7d 00 |}.|"
    };
    Form form = Form::unknown;
    // The radices od's offsets may still be read in: 8, 10 and 16, as bits
    // 0, 1 and 2; the first lines' offsets narrow them.
    unsigned radices = 0b111U;
    // Bytes given so far, the expanded repeats included.
    std::uint64_t bytes_read = 0;
    // The first offset, as written: later offsets count from it (od -j,
    // xxd -s), in whichever radix they turn out to be.
    std::string first_offset;
    bool repeat_pending = false;
    std::vector<std::uint8_t> last;  // the last line with bytes, which a '*' repeats
    // After each call: this line's own bytes, and the bytes that come
    // `repeats` times before them (the line that a '*' repeated).
    std::vector<std::uint8_t> line;
    std::vector<std::uint8_t> repeated;
};

struct HexDumpLine {
    std::string_view problem;  // empty when the line was read
    std::string_view token;    // the part of the line the problem is about, if any
    std::uint64_t repeats;     // times reader.repeated comes before reader.line
};

// Reads one line, without its LF; a CR before it is ignored. The bytes the
// line stands for are reader.repeated `repeats` times, then reader.line.
[[nodiscard]] HexDumpLine read_hex_dump_line(HexDumpReader& reader, std::string_view text);

// After the last line: a '*' that no offset followed is a problem.
[[nodiscard]] HexDumpLine finish_hex_dump(const HexDumpReader& reader);

}  // namespace neldec_records
