// The programs' and the page's shared readers and writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_dump.hpp"
#include "rendering/record_csv.hpp"

namespace {

struct Read {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    std::string token;
    std::size_t line = 0;
};

Read read_dump(std::string_view text) {
    neldec_records::HexDumpReader reader;
    Read read;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        ++read.line;
        const auto line = neldec_records::read_hex_dump_line(reader, text.substr(0, end));
        if (!line.problem.empty()) {
            read.problem = line.problem;
            read.token = line.token;
            return read;
        }
        for (std::uint64_t i = 0; i < line.repeats; ++i) {
            read.bytes.insert(read.bytes.end(), reader.repeated.begin(), reader.repeated.end());
        }
        read.bytes.insert(read.bytes.end(), reader.line.begin(), reader.line.end());
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    const auto end = neldec_records::finish_hex_dump(reader);
    read.problem = end.problem;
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
        const Read read = read_dump(dump);
        EXPECT_EQ(read.problem, "") << tool << " at line " << read.line << ": '" << read.token << "'";
        EXPECT_EQ(read.bytes, sample()) << tool;
    }
}

TEST(HexDump, RefusesWhatWouldLoseBytes) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {" 7d 00 2d\n*\n 00 00\n", "a '*' line stands for repeated lines, whose count only offsets give: dump with -v"},
        {"0000000 7d 00 2d 40\n*\n",
         "the dump ends after a '*' line, with no offset to say how many bytes it stands for"},
        {"0000000 7d 00 2d 40\n*\n0000006 00\n", "offset is not whole repeats of the line before the '*'"},
        {"0000000 7d 00 2d 40\n0000010 00 01\n", "offset does not follow the bytes before it"},
        {"00000000: 7d00 2d40  }.-@\n00000008: 0000  ..\n", "offset does not follow the bytes before it"},
        {"7d 00 2d\n7d 0 2d\n", "not hex byte pairs"},
        {"7d002\n", "not hex byte pairs"},
        {"7d 00 2g\n", "not hex byte pairs"},
    };
    for (const auto& [dump, problem] : cases) {
        EXPECT_EQ(read_dump(dump).problem, problem) << dump;
    }
    EXPECT_EQ(read_dump("7d 00 2d\n7d 0 2d\n").token, "0");
    EXPECT_EQ(read_dump("7d 00 2d\n7d 0 2d\n").line, 2U);
}

TEST(RecordCsv, WritesTheRowsOfEachKind) {
    struct Case {
        neldec_rendering::CsvRecord record;
        neldec::TextFormat format;
        std::string_view row;
    };
    const std::vector<Case> cases = {
        {{"-", 0, 0, {0x7D, 0x00, 0x2D}, {true, 0.045F}}, neldec::TextFormat::fixed, "-,,0,7D,00,2D,true,0.05\n"},
        {{"a.bin", 0, 12, {0x7D, 0x00, 0x2D}, {true, 0.045F}},
         neldec::TextFormat::exact,
         "a.bin,,12,7D,00,2D,true,0.04500000178813934326171875\n"},
        {{"log.txt", 7, 120, {0x3D, 0x00, 0x2D}, {false, 0.0F}},
         neldec::TextFormat::shortest,
         "log.txt,7,120,3D,00,2D,false,\n"},
        {{"a,\"b\".bin", 0, 3, {0x40, 0x00, 0x01}, {true, 1.0F}},
         neldec::TextFormat::shortest,
         "\"a,\"\"b\"\".bin\",,3,40,00,01,true,1\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        neldec_rendering::append_csv_record(out, c.record, c.format);
        EXPECT_EQ(out, c.row);
    }
}

}  // namespace
