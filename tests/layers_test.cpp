// The programs' and the page's shared readers and writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_digits.hpp"
#include "records/hex_dump.hpp"
#include "records/record_line.hpp"
#include "records/record_policy.hpp"
#include "rendering/record_csv.hpp"
#include "rendering/record_json.hpp"

namespace {

// Feeds hand-written and generated input to the dump reader, the record cursor, the line reader
// and the CSV and JSON writers, and compares what comes out with literal text or with a second,
// slower way to the same answer. For dumps, the helper drives one reader through start, a read for
// each part and a finish, and gathers the outcome in a Read, which a test then checks for bytes,
// problem and place. The record tests set a plan made from a size against a cursor fed in blocks,
// and rows written as a run against rows written singly. The random inputs come from fixed seeds,
// so a failure repeats on the next run.
struct Read {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    std::string token;
    std::uint64_t line = 0;
    std::uint64_t origin = 0;
    // Taken from the reader and not from the problem, so it has a meaning for a dump that reads
    // without one too.
    std::uint64_t last_line = 0;
};

// Reads a dump fed in parts of `part` bytes, as a file or a pipe gives it.
Read read_dump(std::string_view text, std::size_t part = 1 << 16, neldec_records::DumpSettings settings = {}) {
    neldec_records::DumpReader reader = neldec_records::start_dump(settings);
    Read read;
    // Must run after each call on the reader and before the next: it appends the whole of
    // reader.runs each time, so bytes would be missed or doubled if a call were skipped or left
    // the runs of an earlier one in place. It returns false once there is a problem, which ends
    // the feeding.
    const auto take = [&](const neldec_records::DumpProblem& p) {
        // A run names a stretch of reader.bytes by start and size, and says how often it is
        // repeated: size 16 with times 2 appends 32 bytes from 16 stored ones. The expansion suits
        // small test dumps; times is a 64-bit count that a dump's offsets can make huge.
        for (const neldec_records::DumpRun& run : reader.runs) {
            for (std::uint64_t i = 0; i < run.times; ++i) {
                read.bytes.insert(read.bytes.end(), reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start),
                                  reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start + run.size));
            }
        }
        // Copied after the runs, so a refused dump still shows the bytes given before the refusal.
        // Each call overwrites these fields, and as feeding stops at the first problem, that
        // problem is the one left standing.
        read.problem = p.what;
        read.token = p.token;
        read.line = p.line;
        read.origin = reader.origin;
        read.last_line = reader.last_line;
        return p.empty();
    };
    // The part must not be 0, or the loop would never advance. substr cuts the last part short at
    // the end of the text, and an empty text goes straight to the finish.
    for (std::size_t at = 0; at < text.size(); at += part) {
        if (!take(neldec_records::read_dump(reader, text.substr(at, part)))) {
            return read;
        }
    }
    // The finish can give bytes and problems of its own: a last line with no LF is complete only
    // now, and a dump that stops after a '*' is refused only now. Its result needs no test, as
    // take has already stored the problem.
    take(neldec_records::finish_dump(reader));
    return read;
}

// 21 bytes, then 48 zeros (three lines of 16 from the second line on), then
// 7D 00 2D; the dumps are what xxd, od and hexdump wrote of it.
std::vector<std::uint8_t> sample() {
    std::vector<std::uint8_t> bytes = {0x7d, 0x00, 0x2d, 0x40, 0xff, 0xff, 0xc0, 0xff, 0xff, 0x30, 0x00,
                                       0x01, 0x6f, 0xff, 0xff, 0xef, 0x80, 0x00, 0x70, 0x00, 0x01};
    bytes.resize(bytes.size() + 48);
    bytes.insert(bytes.end(), {0x7d, 0x00, 0x2d});
    return bytes;
}

TEST(HexDump, ReadsTheDumpsOfEachTool) {
    // Each entry spells out the same 72 bytes, so one expected value serves for the whole table. A
    // new entry must keep to sample(), down to the count of zeros. The blanks that open the od -An
    // lines and the missing LF at the end of xxd -p are part of the input and must survive
    // reformatting.
    const std::vector<std::pair<std::string_view, std::string_view>> dumps = {
        {"xxd", R"(00000000: 7d00 2d40 ffff c0ff ff30 0001 6fff ffef  }.-@.....0..o...
00000010: 8000 7000 0100 0000 0000 0000 0000 0000  ..p.............
00000020: 0000 0000 0000 0000 0000 0000 0000 0000  ................
00000030: 0000 0000 0000 0000 0000 0000 0000 0000  ................
00000040: 0000 0000 007d 002d                      .....}.-
)"},
        {"xxd -g1 -c7, CR LF",
         "00000000: 7d 00 2d 40 ff ff c0  }.-@...\r\n00000007: ff ff 30 00 01 6f ff  ..0..o.\r\n"
         "0000000e: ff ef 80 00 70 00 01  ....p..\r\n00000015: 00 00 00 00 00 00 00  .......\r\n"
         "0000001c: 00 00 00 00 00 00 00  .......\r\n00000023: 00 00 00 00 00 00 00  .......\r\n"
         "0000002a: 00 00 00 00 00 00 00  .......\r\n00000031: 00 00 00 00 00 00 00  .......\r\n"
         "00000038: 00 00 00 00 00 00 00  .......\r\n0000003f: 00 00 00 00 00 00 7d  ......}\r\n"
         "00000046: 00 2d                 .-\r\n"},
        {"xxd -p", R"(7d002d40ffffc0ffff3000016fffffef8000700001000000000000000000
000000000000000000000000000000000000000000000000000000000000
0000000000000000007d002d)"},
        {"od -tx1", R"(0000000 7d 00 2d 40 ff ff c0 ff ff 30 00 01 6f ff ff ef
0000020 80 00 70 00 01 00 00 00 00 00 00 00 00 00 00 00
0000040 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
*
0000100 00 00 00 00 00 7d 00 2d
0000110
)"},
        {"od -Ad -tx1", R"(0000000 7d 00 2d 40 ff ff c0 ff ff 30 00 01 6f ff ff ef
0000016 80 00 70 00 01 00 00 00 00 00 00 00 00 00 00 00
0000032 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
*
0000064 00 00 00 00 00 7d 00 2d
0000072
)"},
        {"od -Ax -tx1z", R"(000000 7d 00 2d 40 ff ff c0 ff ff 30 00 01 6f ff ff ef  >}.-@.....0..o...<
000010 80 00 70 00 01 00 00 00 00 00 00 00 00 00 00 00  >..p.............<
000020 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  >................<
*
000040 00 00 00 00 00 7d 00 2d                          >.....}.-<
000048
)"},
        {"od -An -tx1 -v", R"( 7d 00 2d 40 ff ff c0 ff ff 30 00 01 6f ff ff ef
 80 00 70 00 01 00 00 00 00 00 00 00 00 00 00 00
 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
 00 00 00 00 00 7d 00 2d
)"},
        {"hexdump -C", R"(00000000  7d 00 2d 40 ff ff c0 ff  ff 30 00 01 6f ff ff ef  |}.-@.....0..o...|
00000010  80 00 70 00 01 00 00 00  00 00 00 00 00 00 00 00  |..p.............|
00000020  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|
*
00000040  00 00 00 00 00 7d 00 2d                           |.....}.-|
00000048
)"},
        {"separators",
         "0x7D,0x00,0x2D 40:FF:FF c0;ff;ff 3000016fffffef80007000 01\n"
         "00000000000000000000000000000000 00000000000000000000000000000000\n"
         "0x00000000000000000000000000000000 7D\t00\t2D\n"},
        {"a list with notes",
         "# setpoints\n7D 00 2D  # first\n40FFFF C0FFFF 300001 6FFFFF EF8000 700001\n#\n"
         "0x000000000000000000000000000000000000000000000000 # one\n"
         "0x000000000000000000000000000000000000000000000000 # two\n7D,00,2D\n"},
    };
    for (const auto& [tool, dump] : dumps) {
        // Whole, and a byte at a time: where the parts end changes nothing.
        for (const std::size_t part : {dump.size(), std::size_t{1}, std::size_t{7}}) {
            // A fresh reader for each part size, so no form or offset learnt from one pass helps
            // the next. Parts of 1 and 7 bytes split offsets, pairs, the '*' line and CR LF in
            // places where whole lines would not.
            const Read read = read_dump(dump, part);
            EXPECT_EQ(read.problem, "") << tool << " at line " << read.line << ": '" << read.token << "'";
            EXPECT_EQ(read.bytes, sample()) << tool << " in parts of " << part;
        }
    }
}

TEST(HexDump, RefusesWhatWouldLoseBytes) {
    // The line is counted from 1 and is the one where the reader gives up, which for a dump that
    // ends too early is its last line and not one past it.
    struct Case {
        std::string_view dump;
        std::uint64_t line;
        std::string_view problem;
    };
    // The offsets are chosen by sums. After 4 bytes at 0, offset 0000006 leaves 2 bytes for the
    // '*', not a multiple of the 4-byte line; 0000010 is 8 or 10, both past the 4 that was due.
    // Four bytes at fffffffffffffffd would put the fourth at 2^64. A 9 in 0000009 rules out octal,
    // and the a that follows rules out decimal. The messages are compared whole, so a change of
    // wording in the reader must be made in this table too.
    const std::vector<Case> cases = {
        {" 7d 00 2d\n*\n 00 00\n", 2,
         "a '*' line stands for repeated lines, whose count only offsets give: dump with -v"},
        {"0000000 7d 00 2d 40\n*\n", 2,
         "the dump ends after a '*' line, with no offset to say how many bytes it stands for"},
        {"0000000 7d 00 2d 40\n*\n0000006 00\n", 3,
         "the offset after the '*' is not whole repeats of the line before it, in octal or decimal"},
        {"0000000 7d 00 2d 40\n0000010 00 01\n", 2, "offset skips ahead: 0000004 was due, after the bytes before it"},
        {"000000 7d 00 2d 40\n000010 00 01\n", 2, "offset skips ahead: 000004 was due, after the bytes before it"},
        {"00000000: 7d00 2d40  }.-@\n00000008: 0000  ..\n", 2,
         "offset skips ahead: 00000004 was due, after the bytes before it"},
        {"00000000: 7d00 2d40  }.-@\n00000002: 0000  ..\n", 2,
         "offset goes back: 00000004 was due, after the bytes before it"},
        {"000100 7d 00 2d 40\n000110 00\n", 2, "offset skips ahead: 000104 was due, after the bytes before it"},
        {"00000000: 7d00 2d40  }.-A\n", 1, "the character column does not match the bytes before it"},
        {"00000000  7d 00 2d                                          |}.,|\n", 1,
         "the character column does not match the bytes before it"},
        {"0000000 7d 00 2d  >}.-<\n0000003\n0000003\n", 3, "a line after the dump's last offset, which ends it"},
        {"0000000 7d 00 2d 40\n0000004 00\n", 2,
         "the dump ends without the offset alone on a line that od -tx1 writes last: it was cut short"},
        {"fffffffffffffffffffff 00\n", 1, "offset too large"},
        {"fffffffffffffff9: 7d00 2d7d  }.-}\nfffffffffffffffd: 002d 7d00  .-}.\n", 2,
         "the line's bytes run past offset 2^64 - 1, the last a dump can have"},
        {"fffffffffffffff8  7d 00 2d 7d 00 2d 7d 00  2d                       |}.-}.-}.-|\n", 1,
         "the line's bytes run past offset 2^64 - 1, the last a dump can have"},
        {"0000009 00\n000000a\n", 2, "not an offset in decimal"},
        {"7d 00 2d\n7d 0 2d\n", 2, "not hex byte pairs"},
        {"7d002\n", 1, "not hex byte pairs"},
        {"7d 00 2g\n", 1, "not hex byte pairs"},
        {"0x\n", 1, "not hex byte pairs"},
        // Cut, pasted and joined: each line is held to the form of the first.
        {"7d002d4\n", 1,
         "alone, this is the bytes xxd -p writes, or the last offset od or hexdump writes for a dump of no bytes: "
         "write the bytes apart (7d 00 2d), or dump with xxd"},
        {"7d 00 2d\n000000 40 00 01 40 00 01\n", 2,
         "a line of od -tx1's dump, after hex pairs: a dump is read in one form from its first line"},
        {"7d 00 2d\r000000 40 00 01\n", 1,
         "a line of od -tx1's dump, after hex pairs: a dump is read in one form from its first line"},
        {" 7d 00 2d  >}.-<\n 40 00 01\n", 2, "a line without the z column the lines before it have"},
        {"  000000 7d\n  000001 00\n  000002\n", 1,
         "a line of od -tx1's dump set in by blanks, as mail or Markdown indents it: take out the blanks before its "
         "offsets"},
        {"000000 7d 00 2d\r000003\r", 1,
         "not od -tx1's fields, nor its z column (its lines end in a CR alone: make them end in LF)"},
    };
    for (const Case& c : cases) {
        const Read read = read_dump(c.dump);
        EXPECT_EQ(read.problem, c.problem) << c.dump;
        EXPECT_EQ(read.line, c.line) << c.dump;
    }
    // The token is the piece that could not be read, the lone digit, and not the line around it.
    EXPECT_EQ(read_dump("7d 00 2d\n7d 0 2d\n").token, "0");
    // A line refused gives none of its bytes, whatever the parts.
    for (const std::size_t part : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
        // The second line has four good pairs before its lone 0, yet just the three bytes of the
        // first line come out. The reader must therefore hold a line's bytes back until its end,
        // even when the parts hand it over 1 or 5 bytes at a time.
        EXPECT_EQ(read_dump("7d 00 2d\n40 00 01 7d 0 2d\n", part).bytes, std::vector<std::uint8_t>({0x7d, 0x00, 0x2d}));
    }
    // Bytes up to the last offset there is are read.
    const Read top = read_dump("fffffffffffffff8: 7d00 2d7d 002d 7d00  }.-}.-}.\n");
    // Eight bytes from fffffffffffffff8 put the last one at ffffffffffffffff. The offset that
    // would follow is 2^64, which 64 bits cannot hold, so a check made on the end offset instead
    // of the last byte would refuse this line.
    EXPECT_EQ(top.problem, "");
    EXPECT_EQ(top.bytes.size(), 8U);
}

// A list of pairs may be one line of any length: it is read as it comes,
// in bounded memory, and a line with columns is refused at the limit.
TEST(HexDump, ReadsALineOfPairsOfAnyLength) {
    // Three times the limit for a line with columns, and an even number of digits, so that none is
    // left over. Two '7' digits make the byte 0x77, which gives half as many bytes as there are
    // digits.
    const std::string pairs(3 * neldec_records::longest_dump_line, '7');
    const Read read = read_dump(pairs + "\n", 4096);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(pairs.size() / 2, 0x77));
    // The offset in front turns the same digits into a line with columns, to which the limit
    // applies. The comparison takes the first 22 characters of the problem, exactly the text
    // given, and leaves the rest of the message open.
    const std::string columns = "00000000: " + pairs;
    EXPECT_EQ(read_dump(columns, 4096).problem.substr(0, 22), "line longer than 65536");
}

// Lines of xxd -p are read many digits at a time, a line of the length
// before it at once, and od -An -tx1's lines a line at a time, their shape
// proved as they are read; whatever breaks the run is read as a character
// at a time would read it: the same bytes, the same problem at the same
// place.
TEST(HexDump, ReadsRunsOfLinesAsACharacterAtATimeWould) {
    // The seed is fixed and the helpers below draw from this one generator, so the digits depend
    // on the order of the calls: adding a case in the middle changes the digits of those after it,
    // not their shape.
    std::mt19937 random(7);
    const auto digits = [&](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += "0123456789abcdef"[random() % 16];
        }
        return text;
    };
    // The default of 60 digits is the 30 bytes xxd -p puts on a line. The length counts digits and
    // not bytes, so a caller who wants whole bytes passes an even one: 16 for -c8, 2 for -c1.
    const auto lines = [&](std::size_t n, std::size_t length = 60) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += digits(length) + "\n";
        }
        return text;
    };
    const std::string run = lines(40);
    // Each byte is a blank and two digits, and an LF follows the last of each line. At a width of
    // 16 that is 48 characters and the LF, with the blanks at places 0, 3, 6 and so on up to 45.
    const auto od_lines = [&](std::size_t n, std::size_t width = 16) {
        std::string text;
        for (std::size_t i = 0; i < n * width; ++i) {
            text += ' ';
            text += digits(2);
            if (i % width == width - 1) {
                text += '\n';
            }
        }
        return text;
    };
    const std::string od = od_lines(20);
    // A line of od's, as long as the one before, with one character other
    // than od writes at `at`: in each sixteen that are read at once.
    const auto od_changed = [&](std::size_t at, char c) {
        // One character is replaced and none added, so the line keeps its 48 characters and its
        // length gives nothing away. Places 24 and 33 are multiples of 3 and so blanks; 5, 17, 40
        // and 47 are digits. They cover places 0 to 15, 16 to 31 and 32 to 47, and lines of the
        // usual shape stand before and after.
        std::string line = od_lines(1);
        line[at] = c;
        return od + line + od;
    };
    // The odd line stands after a run, so the reader is already in its fast way when it meets it,
    // and in many cases a run follows to show how reading goes on. The offsets at the end fit the
    // bytes before them: 20 lines of 16 are 320 bytes, 000140 in hex and 0000500 in octal. The NUL
    // is added as a std::string of length 1, since a literal would end at it.
    const std::vector<std::pair<std::string_view, std::string>> dumps = {
        {"xxd -p", run + digits(14) + "\n"},
        {"xxd -p, the last line without its LF", run + digits(60)},
        {"xxd -p -u", "7D002D40FFFFC0FFFF3000016FFFFFEF80007000\n" + run},
        {"xxd -p -c8, -c4, -c1, -c40", lines(20, 16) + lines(20, 8) + lines(20, 2) + lines(20, 80)},
        {"CR LF", run + digits(60) + "\r\n" + digits(60) + "\r\n" + run},
        {"a blank line", run + "\n" + run},
        {"a note", run + digits(60) + " # the last\n" + run},
        {"blanks at the end", run + digits(60) + "  \n" + run},
        {"pairs apart", run + "7d 00 2d 40 ff ff c0 ff\n" + run},
        {"a digit short", run + digits(59) + "\n" + run},
        {"not a digit", run + digits(37) + "g" + digits(22) + "\n" + run},
        {"not a digit last", run + digits(59) + "G\n" + run},
        {"a byte beyond ASCII", run + digits(20) + "\xe6" + digits(39) + "\n" + run},
        {"a NUL", run + digits(8) + std::string(1, '\0') + digits(51) + "\n" + run},
        {"an LF early", run + digits(30) + "\n" + digits(30) + "\n" + run},
        {"a 0x", run + "0x" + digits(58) + "\n" + run},
        {"a '*'", run + "*\n" + run},
        {"a CR alone", run + digits(30) + "\r" + digits(30) + "\n" + run},
        {"od -An -tx1", od + " 7d 00 2d\n"},
        {"od -An -tx1 -w1, -w3, -w32", od_lines(20, 1) + od_lines(20, 3) + od_lines(20, 32)},
        {"od -An -tx1 after xxd -p, and before it", run + od + run},
        {"od -An, CR LF", od + " 7d 00 2d\r\n" + od},
        {"od -An, typed", od + "7D 00 2D\n\t7d 00 2d \t\n" + od},
        {"od -An, a blank too many", od + " 7d  00 2d\n" + od},
        {"od -An, a tab between", od + " 7d\t00 2d\n" + od},
        {"od -An, a digit short", od + " 7d 0 2d\n" + od},
        {"od -An, a digit short last", od + " 7d 00 2\n" + od},
        {"od -An, not a digit", od + " 7d 0g 2d\n" + od},
        {"od -An, a CR alone", od + " 7d 00\r 2d 40\n" + od},
        {"od -An, a line as long with a letter no digit has", od_changed(5, 'g')},
        {"od -An, a line as long with a blank for a digit", od_changed(17, ' ')},
        {"od -An, a line as long with a digit for a blank", od_changed(24, '0')},
        {"od -An, a line as long with a tab for a blank", od_changed(33, '\t')},
        {"od -An, a line as long with a NUL", od_changed(47, '\0')},
        {"od -An, a line as long with a byte beyond ASCII", od_changed(40, '\xe6')},
        {"od -An, then od -Ax", od + "000140 7d 00 2d\n000143\n"},
        {"od -An, then an offset alone", od + "0000500\n"},
    };
    for (const auto& [what, dump] : dumps) {
        // Reading in parts of one byte is the standard here, and no outcome is written down: a
        // case may be accepted or refused, so long as both ways agree. A mistake shared by the two
        // would not show.
        const Read slow = read_dump(dump, 1);
        // 61 is a line of 60 digits with its LF, so the parts fall on line ends until an odd line
        // shifts them. 64 moves the cut 3 characters further in each such line, and 1000 holds
        // several lines and ends inside one.
        for (const std::size_t part : {dump.size(), std::size_t{61}, std::size_t{64}, std::size_t{1000}}) {
            const Read read = read_dump(dump, part);
            EXPECT_EQ(read.bytes, slow.bytes) << what << " in parts of " << part;
            EXPECT_EQ(read.problem, slow.problem) << what << " in parts of " << part;
            EXPECT_EQ(read.token, slow.token) << what << " in parts of " << part;
            EXPECT_EQ(read.line, slow.line) << what << " in parts of " << part;
            EXPECT_EQ(read.last_line, slow.last_line) << what << " in parts of " << part;
        }
    }
}

// Many digits at a time, against the digits one at a time: each byte value
// in each place of runs of each length the readers take at once.
TEST(HexDigits, ManyAtATimeAsOneAtATime) {
    for (std::size_t size = 8; size <= 48; size += 2) {
        // The base has 54 digits in both cases of letter, enough for the longest size of 48. Sizes
        // go up by 2, as a run of pairs has an even length.
        const std::string base = std::string("0123456789abcdefABCDEF0123456789abcdef0123456789ABCDEF").substr(0, size);
        for (std::size_t place = 0; place < size; ++place) {
            // Sizes 8 to 48 have 588 places between them, so with 256 values each this makes
            // 150528 strings. The assertions stop at the first that differs, and the message gives
            // the size, place and value to repeat it.
            for (unsigned c = 0; c < 256; ++c) {
                std::string text = base;
                text[place] = static_cast<char>(c);
                std::vector<std::uint8_t> expected;
                bool all = true;
                for (std::size_t i = 0; i < size; i += 2) {
                    const int high = neldec_records::hex_digit(text[i]);
                    const int low = neldec_records::hex_digit(text[i + 1]);
                    // hex_digit answers a non-digit with a negative number. One such place makes
                    // the whole run false, which is the answer hex_pairs must give, for the run
                    // and not for a pair.
                    all = all && high >= 0 && low >= 0;
                    // The shift binds tighter than the bar: '7' and 'd' give 7 << 4 | 13, which is
                    // 0x7d. With a non-digit the byte means nothing, so expected is compared only
                    // when all holds.
                    expected.push_back(static_cast<std::uint8_t>(high << 4 | low));
                }
                std::vector<std::uint8_t> got(size / 2);
                ASSERT_EQ(neldec_records::hex_pairs(text.data(), size, got.data()), all)
                    << size << " " << place << " " << c;
                if (all) {
                    ASSERT_EQ(got, expected) << size << " " << place << " " << c;
                }
                // Eight characters fill one 64-bit word and give four bytes, so the word functions
                // are tried at this size alone. not_digits must be 0 exactly when the eight are
                // digits, and it is asked before bytes_of, whose result is checked only for words
                // that pass.
                if (size == 8) {
                    const std::uint64_t word = neldec_records::hex_word::load(text.data());
                    ASSERT_EQ(neldec_records::hex_word::not_digits(word) == 0, all) << place << " " << c;
                    if (all) {
                        neldec_records::hex_word::store(neldec_records::hex_word::bytes_of(word), got.data());
                        ASSERT_EQ(got, expected) << place << " " << c;
                    }
                }
            }
        }
    }
}

// The dump's first offset is the records' origin; while the radix is open
// and the offsets are shown, nothing is given until it settles.
TEST(HexDump, GivesTheOriginOnceSettled) {
    // od -j 16: 0000020 is 16 in octal, 20 in decimal; the next line tells.
    const std::string_view dump = "0000020 7d 00 2d 40 00 01 7d 00 2d 40\n0000032 00 01\n0000034\n";
    // Ten bytes stand on the first line. Read as octal, 0000020 is 16, and 16 + 10 = 26 is octal
    // 32, the offset that follows; read as decimal, 30 would be due. The last line agrees, 28
    // being octal 34. In parts of 5 the radix settles several reads after the first bytes arrive,
    // and they must not be lost meanwhile.
    const Read settled = read_dump(dump, 5, {neldec_records::OffsetRadix::unstated, true});
    EXPECT_EQ(settled.problem, "");
    EXPECT_EQ(settled.origin, 16U);
    EXPECT_EQ(settled.bytes.size(), 12U);
    // One line, and it never tells: refused where offsets are shown, read where not.
    const std::string_view open = "0000020 7d 00 2d\n0000023\n";
    // Three bytes on from 0000020 is 0000023 in octal and in decimal alike, as no digit carries,
    // so the dump ends with the radix open. The true in the settings says the offsets are shown,
    // and then no byte may come out under a guessed origin.
    EXPECT_EQ(read_dump(open, 64, {neldec_records::OffsetRadix::unstated, true}).bytes.size(), 0U);
    EXPECT_NE(read_dump(open, 64, {neldec_records::OffsetRadix::unstated, true}).problem, "");
    EXPECT_EQ(read_dump(open).bytes.size(), 3U);
    // A stated radix leaves nothing to settle, so the same dump is read and its origin is 20,
    // where octal would have made it 16.
    const Read stated = read_dump(open, 64, {neldec_records::OffsetRadix::decimal, true});
    EXPECT_EQ(stated.problem, "");
    EXPECT_EQ(stated.origin, 20U);
}

// The record policy over a whole buffer, and fed in blocks of any size,
// agree on every record and on how the input ends.
TEST(RecordPolicy, BlocksAndAWholeBufferAgree) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 3000; ++trial) {
        neldec_records::Layout layout;
        // The ranges are small so that the edges come up often. A skip of 0 to 11 against a size
        // of 0 to 79 gives empty inputs and skips past the end; a stride of 3 to 11 never falls
        // below the 3 bytes of a record; a count, set in about a third of the trials, may be 0 or
        // more than the input holds.
        layout.skip = random() % 12;
        layout.stride = 3 + random() % 9;
        layout.count = random() % 3 == 0 ? random() % 6 : neldec_records::no_limit;
        const std::size_t size = random() % 80;
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        // The plan is made from the size alone and never sees the bytes. Record k starts at skip +
        // k * stride: skip 2 and stride 5 over 12 bytes plan records at 2 and 7.
        const neldec_records::RecordPlan plan = neldec_records::plan_records(size, layout);
        std::vector<std::uint64_t> planned;
        for (std::uint64_t k = 0; k < plan.records; ++k) {
            planned.push_back(layout.skip + k * layout.stride);
        }
        neldec_records::RecordCursor cursor = neldec_records::start_records(layout);
        std::vector<std::uint64_t> taken;
        // The loop has no step of its own: at moves by the block just taken, at the end of the
        // body. It also stops when the cursor wants no more, so with a count the rest of the input
        // is never handed over, and the end must still match the plan's.
        for (std::size_t at = 0; at < size && neldec_records::wants_more(cursor);) {
            // Blocks of 1 to 9 bytes often end inside a record of 3, so the cursor has to carry
            // its beginning over to the next block. The minimum keeps the last block within the
            // input.
            const std::size_t part = std::min<std::size_t>(1 + random() % 9, size - at);
            const neldec_records::RecordRuns runs =
                neldec_records::take_records(cursor, std::span(bytes).subspan(at, part));
            for (std::size_t r = 0; r < runs.size; ++r) {
                for (std::uint64_t k = 0; k < runs.runs[r].records; ++k) {
                    // A run's first is a position in the whole input, while its bytes are indexed
                    // from the run's own start. Both go up by the stride, so record k is looked up
                    // at k * stride in the run and at first + k * stride in the input, and the
                    // three bytes must be the same.
                    const std::uint64_t position = runs.runs[r].first + k * layout.stride;
                    const std::size_t in_run = static_cast<std::size_t>(k * layout.stride);
                    for (std::size_t i = 0; i < 3; ++i) {
                        ASSERT_EQ(runs.runs[r].bytes[in_run + i], bytes[static_cast<std::size_t>(position) + i]);
                    }
                    taken.push_back(position);
                }
            }
            at += part;
        }
        const neldec_records::EndProblem end = neldec_records::finish_records(cursor);
        // Compared as lists, so a record missed, given twice or out of order fails as well. It is
        // an assertion because the end problems below tell little once the records differ.
        ASSERT_EQ(taken, planned) << "skip " << layout.skip << " stride " << layout.stride << " size " << size;
        EXPECT_EQ(end.kind, plan.problem.kind);
        EXPECT_EQ(end.at, plan.problem.at);
        EXPECT_EQ(end.bytes, plan.problem.bytes);
    }
}

// A line of a file takes bytes of one digit, as 1.1 did; the library's
// forms, which typed fields take, stay those of two.
TEST(RecordLine, TakesBytesOfOneOrTwoDigits) {
    const neldec::Encoding e{0x7D, 0x00, 0x2D};
    for (const std::string_view text : {"7D 00 2D", "7D002D", "7D 0 2D", "0x7D 0x0 0x2D", "7D,0,2D", " 7d : 0 : 2d "}) {
        EXPECT_EQ(neldec_records::read_line_bytes(text), e) << text;
    }
    EXPECT_EQ(neldec_records::read_line_bytes("4 0 1"), (neldec::Encoding{0x04, 0x00, 0x01}));
    // In turn: three digits in one field, 0x with no digit, three digits run together, two bytes,
    // four bytes, an empty field between commas, and a separator that is not taken. A single digit
    // is a byte only when it stands apart, so 7D0 is not split into 7D and 0.
    for (const std::string_view text :
         {"7D 000 2D", "7D 0x 2D", "7D0 2D", "7D 0", "7D 0 2D 0", "7D,,0,2D", "7D-0-2D"}) {
        EXPECT_FALSE(neldec_records::read_line_bytes(text).has_value()) << text;
    }
    EXPECT_FALSE(neldec::read_encoding("7D 0 2D").has_value());
}

TEST(RecordCsv, WritesTheRowsOfEachKind) {
    struct Case {
        neldec_rendering::CsvRecord record;
        neldec::TextFormat format;
        std::string_view row;
    };
    // A line of 0 stands for none and leaves its field empty, while an offset of 0 is written. An
    // invalid record keeps its row with an empty value. The float nearest 0.045 is slightly above
    // it, 0.04500000178..., so two places give 0.05. The last name is already quoted, and
    // append_csv_record copies it as it stands.
    const std::vector<Case> cases = {
        {{"-", 0, 0, {0x7D, 0x00, 0x2D}, {true, 0.045F}}, neldec::TextFormat::fixed, "-,,0,7D,00,2D,true,0.05\n"},
        {{"a.bin", 0, 12, {0x7D, 0x00, 0x2D}, {true, 0.045F}},
         neldec::TextFormat::exact,
         "a.bin,,12,7D,00,2D,true,0.04500000178813934326171875\n"},
        {{"log.txt", 7, 120, {0x3D, 0x00, 0x2D}, {false, 0.0F}},
         neldec::TextFormat::shortest,
         "log.txt,7,120,3D,00,2D,false,\n"},
        {{"\"a,\"\"b\"\".bin\"", 0, 3, {0x40, 0x00, 0x01}, {true, 1.0F}},
         neldec::TextFormat::shortest,
         "\"a,\"\"b\"\".bin\",,3,40,00,01,true,1\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        neldec_rendering::append_csv_record(out, c.record, c.format);
        EXPECT_EQ(out, c.row);
    }
    // Quoting is done once, ahead of the rows. A comma, a quote, an LF or a CR makes the field
    // quoted, and a quote inside is doubled; a plain name stays bare.
    for (const auto& [name, field] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"a.bin", "a.bin"}, {"a,\"b\".bin", "\"a,\"\"b\"\".bin\""}, {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""}}) {
        EXPECT_EQ(neldec_rendering::csv_file_field(name), field);
    }
}

// The JSON number of every valid record is std::to_chars's shortest text
// of its value, whether written from the record's digits or by to_chars.
TEST(RecordJson, WritesEveryValueAsToCharsDoes) {
    std::array<char, 512> ours{};
    std::array<char, 64> theirs{};
    std::size_t wrong = 0;
    // Counts through all 2^24 three-byte records, the first byte in the top 8 bits: 0x7D002D is 7D
    // 00 2D. Records that do not decode are passed over, as they have no value to write.
    for (std::uint32_t bits = 0; bits < (1U << 24U); ++bits) {
        const neldec::Encoding e{static_cast<std::uint8_t>(bits >> 16U), static_cast<std::uint8_t>(bits >> 8U),
                                 static_cast<std::uint8_t>(bits)};
        const neldec::DecodeResult result = neldec::decode(e);
        if (!result.valid) {
            continue;
        }
        const char* const end =
            neldec_rendering::write_json_value(ours.data(), ours.data() + ours.size(), e, result.value);
        // Neither writer ends its text with a NUL, so the length comes from the end pointer. The
        // buffers are reused, and whatever lies past that pointer is left from an earlier, longer
        // number.
        const std::string_view text(ours.data(), static_cast<std::size_t>(end - ours.data()));
        const std::string_view expected(
            theirs.data(),
            static_cast<std::size_t>(std::to_chars(theirs.data(), theirs.data() + theirs.size(), result.value).ptr -
                                     theirs.data()));
        // The count goes up only on a difference, as && evaluates it last. Differences past the
        // tenth are still counted but not printed, so a broken writer does not flood the log with
        // millions of lines, and the check after the loop shows the total.
        if (text != expected && wrong++ < 10) {
            ADD_FAILURE() << std::hex << bits << ": " << text << " where to_chars writes " << expected;
        }
    }
    EXPECT_EQ(wrong, 0U);
}

// A run's rows are each record's, written alone: offsets counted up across
// every length of number, by small and large steps, from invalid records at
// both ends, kept or skipped.
TEST(RecordRuns, WriteEachRecordsRow) {
    std::vector<std::uint8_t> bytes(3 * 300);
    std::mt19937 random(5);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    bytes[0] = 0x00;                 // invalid, first
    bytes[bytes.size() - 3] = 0x1F;  // invalid, last
    std::vector<neldec::DecodeResult> results;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        results.push_back(neldec::decode({bytes[i], bytes[i + 1], bytes[i + 2]}));
    }
    // The two writers take the name ready for their format and add no quotes themselves. For a,b
    // the CSV field and the JSON string happen to be the same text.
    const std::string file_field = neldec_rendering::csv_file_field("a,b");
    const std::string quoted_file = "\"a,b\"";
    // From 99999990 by steps of 3 the fourth record is at 99999999 and the fifth at 100000002, so
    // the number grows from eight digits to nine inside the run. The step of 1000003 changes low
    // and high digits at once and carries at irregular places.
    for (const std::uint64_t first : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{99'999'990}}) {
        for (const std::uint64_t step : {std::uint64_t{3}, std::uint64_t{11}, std::uint64_t{1'000'003}}) {
            for (const bool skip : {false, true}) {
                // The 3 is the distance between records in memory, and step the distance between
                // the offsets written. They are independent, so records packed tightly can bear
                // the offsets they had with gaps between them. Results must have one entry for
                // each record, in the same order.
                const neldec_rendering::PackedRecords run{
                    bytes.data(), 3, neldec::ByteOrder::control_high_low, first, step, results, skip};
                std::string csv;
                std::string json;
                for (std::size_t i = 0; i < results.size(); ++i) {
                    // A skipped record leaves no row, but i still counts it, so the rows after it
                    // keep their own offsets. With the first record invalid, the first row written
                    // bears at least first + step.
                    if (skip && !results[i].valid) {
                        continue;
                    }
                    const neldec::Encoding e{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
                    neldec_rendering::append_csv_record(csv, {file_field, 0, first + i * step, e, results[i]},
                                                        neldec::TextFormat::fixed);
                    std::array<char, 1024> line{};
                    json.append(line.data(),
                                neldec_rendering::write_json_record(line.begin(), line.end(),
                                                                    {quoted_file, 0, first + i * step, e, results[i]},
                                                                    neldec::TextFormat::fixed)
                                    .ptr);
                }
                // The room is an upper bound for each row, the file name included, and skipped
                // records simply leave some of it unused. The returned pointer marks the true end;
                // without the resize the comparison would take in the NUL filling.
                std::string out(results.size() * neldec_rendering::csv_record_room(file_field), '\0');
                out.resize(static_cast<std::size_t>(
                    neldec_rendering::write_csv_records(out.data(), out.data() + out.size(), file_field, run,
                                                        neldec::TextFormat::fixed)
                        .ptr -
                    out.data()));
                EXPECT_EQ(out, csv) << first << " " << step << " " << skip;
                // JSON's room for a row does not include the name, so its length is added for each
                // record, where csv_record_room has been given the field. assign also wipes the
                // CSV text, so nothing of it can pass for JSON.
                out.assign(results.size() * (quoted_file.size() + neldec_rendering::json_record_room), '\0');
                out.resize(static_cast<std::size_t>(
                    neldec_rendering::write_json_records(out.data(), out.data() + out.size(), quoted_file, run,
                                                         neldec::TextFormat::fixed)
                        .ptr -
                    out.data()));
                EXPECT_EQ(out, json) << first << " " << step << " " << skip;
            }
        }
    }
}

}  // namespace
