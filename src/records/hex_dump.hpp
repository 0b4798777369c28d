#pragma once

// Hex dumps read back into bytes, for nelfp and the page. Each form is
// read by its whole shape, and a byte is taken only where the form proves
// it is one:
//   xxd (any -c, -g, -u, -a, -s, -o; hex offsets, or decimal as -d writes
//     them), its character column checked against the bytes;
//   od -tx1 with any -A, -j, -N, -w, -v, and the z suffix, whose character
//     column is checked too; od's last line, its final offset, must be
//     there;
//   hexdump -C and hd, the character column checked, the last offset too;
//   plain hex pairs: xxd -p, od -An -tx1 -v, and typed or pasted lists
//     ("7D 00 2D", "7d002d40", "0x7D,0x00;0x2D") with notes after a '#';
//     their lines may be of any length.
// A '*' line, for lines that repeat the one before, is expanded from the
// offset after it. The offsets must follow the bytes exactly: one that goes
// back, skips ahead or overflows is an error. Where nothing settles the
// radix of od's offsets (octal, decimal or hex) and the answer matters, the
// dump is refused, unless the radix is stated. Every other form is refused
// at its first line, named where it is recognised.
//
// The reader is fed the dump's text in parts of any size and gives back the
// bytes each part completes; it does no I/O, and holds at most one line
// (longest_dump_line) and, while the radix is open, a bounded run of lines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace neldec_records {

// The longest line of a dump with offset or character columns; lines of
// plain hex pairs may be of any length.
inline constexpr std::size_t longest_dump_line = 65536;

// The radix of a dump's offsets, when the user states it: "o", "d" or "x",
// the letters of od's -A.
enum class OffsetRadix : std::uint8_t { unstated, octal, decimal, hex };
[[nodiscard]] bool offset_radix_named(std::string_view name, OffsetRadix& radix) noexcept;
inline constexpr std::string_view offset_radix_list = "o, d or x";

struct DumpSettings {
    OffsetRadix radix = OffsetRadix::unstated;
    // Whether the records' offsets are written (CSV, JSON, a table): then
    // the dump's first offset must be settled before any byte is given.
    bool offsets_shown = false;
};

// A run of the bytes given: reader.bytes[start, start + size), `times` times
// over (a '*' line's repeats).
struct DumpRun {
    std::size_t start;
    std::size_t size;
    std::uint64_t times;
};

struct DumpProblem {
    std::uint64_t line = 0;     // the line where it shows
    std::string token;          // the part of the line it is about, if any
    std::string what;           // empty: no problem
    bool looks_packed = false;  // the line holds bytes no dump has (a NUL, mostly non-ASCII)
    bool radix_open = false;    // nothing settled the offsets' radix: a front end may say how to state it

    [[nodiscard]] bool empty() const noexcept {
        return what.empty();
    }
};

enum class DumpForm : std::uint8_t { unknown, plain, xxd, od, od_characters, hexdump };

// A held line or repeat, given out once the radix settles.
struct HeldBytes {
    std::size_t start;
    std::size_t size;
    std::array<std::uint64_t, 3> times;  // by radix: octal, decimal, hex
    std::uint64_t line;
};

// The state of a plain list of pairs, read a character at a time.
struct PairScan {
    std::string token;       // the token so far, for a message
    std::size_t digits = 0;  // digits in the token so far, after its 0x
    int high = -1;           // the first digit of a pair, or -1
    bool in_token = false;
    bool prefixed = false;   // the token began with 0x
    bool refused = false;    // the token holds a character no pair has
    bool note = false;       // after a '#', to the line's end
    bool line_start = true;  // only blanks so far on this line
};

struct DumpReader {
    // What the last call gave: the bytes its runs lie in.
    std::vector<std::uint8_t> bytes;
    std::vector<DumpRun> runs;
    // The offset of the dump's first byte, once settled (origin_known); 0
    // for a dump without offsets.
    std::uint64_t origin = 0;
    std::uint64_t last_line = 0;  // the line of the last byte given

    // The reading's state.
    std::string line;  // the line being gathered
    PairScan scan;
    DumpProblem failed;  // once set, the reading is over
    // The first line, held until the next line tells its form.
    std::string first_line;
    // Offsets: under each radix still possible, the first offset and the
    // bytes read so far.
    std::string first_offset_text;
    std::string open_offset;  // the offset after a '*' whose repeats the radix decides
    std::array<std::uint64_t, 3> first_offset{};
    std::array<std::uint64_t, 3> position{};
    std::vector<std::uint8_t> last;     // the last line of bytes, which a '*' repeats
    std::vector<std::uint8_t> scratch;  // the bytes of the line being read
    std::vector<std::uint8_t> pairs;    // the bytes of whole lines of pairs, before they are given
    std::vector<std::uint8_t> held_bytes;
    std::vector<HeldBytes> held;
    std::uint64_t lines = 0;  // lines completed
    std::uint64_t first_number = 0;
    unsigned radices = 0;  // bits for octal, decimal, hex

    DumpSettings settings;
    DumpForm form = DumpForm::unknown;
    enum class First : std::uint8_t { none, lone_token, od_line } first = First::none;
    bool origin_known = false;
    bool streaming = false;  // plain pairs are taken as they come, not a line at a time
    bool have_offset = false;
    bool repeat = false;      // a '*' waits for the offset after it
    bool ended = false;       // the last offset, alone on its line, was read
    bool characters = false;  // od's lines carry the z column
};

[[nodiscard]] DumpReader start_dump(const DumpSettings& settings);

// Reads the next part of the dump. The bytes it completes are left in
// reader.bytes and reader.runs, valid until the next call; a problem stops
// the reading, after those bytes.
[[nodiscard]] DumpProblem read_dump(DumpReader& reader, std::string_view text);

// After the last part: a line without its LF, and what the end of the dump
// must settle. May give bytes too.
[[nodiscard]] DumpProblem finish_dump(DumpReader& reader);

// Whether a line is one a hex dump has and a text of records does not: a
// line of xxd, od or hexdump, of a form they write that is not read, or
// of more pairs than a record's. For a hint where it is read as records.
[[nodiscard]] bool looks_like_dump(std::string_view line);

// Whether a line holds what a dump or a text never does: a NUL, or mostly
// bytes beyond ASCII, as packed records do.
[[nodiscard]] bool looks_packed(std::string_view line) noexcept;

}  // namespace neldec_records
