// nelfp as its users meet it: real processes, their exact standard output
// and standard error, and their exit status.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "expected_output.hpp"

namespace {

using test_support::as_written;
using test_support::run_child;

// One run of the program and what it must produce. The parameterised suites below hand these to
// expect_run through WritesExactlyThis, and DecodesFilesInTurn and DecodesARandomDump build theirs
// on the spot. It is an aggregate filled by position, so a new or moved field shifts the braces of
// every case in the file.
struct NelfpCase {
    // What follows the program name; expect_run puts "nelfp" in front.
    std::vector<std::string> arguments;
    // Fed to the child's standard input. Cases with NUL bytes build it with an explicit length,
    // since a plain literal would end at the first NUL.
    std::string input;
    // Compared whole, so a missing last newline or one extra line fails the case.
    std::string out;
    // Messages only. The "invalid" line of a bad record or number belongs in out, because it takes
    // the place of an answer there.
    std::string err;
    // Across the cases, 0 means every answer was given, 1 means the run finished but met an
    // invalid record, an unusable number or a failed check, and 2 means a usage error, malformed
    // input or a failed read or write.
    int exit_status;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NelfpCase; without it a failure would dump the struct's raw bytes. The result reads like a
// command line.
void PrintTo(const NelfpCase& c, std::ostream* os) {
    *os << "nelfp";
    // The quotes keep empty arguments and ones with blanks visible, such as '' or ' 1.5' in the
    // encode cases.
    for (const std::string& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
}

// Runs the child once and checks both streams and the status. The checks are EXPECT, not ASSERT,
// so one failing run reports all three, and the message on standard error often explains a wrong
// status.
void expect_run(const NelfpCase& c) {
    // The program name is given apart from the path of the executable, so the expected texts don't
    // depend on where the build put the binary.
    std::vector<std::string> argv{"nelfp"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run_child(NELFP_EXECUTABLE, argv, test_support::Stdout::captured, c.input);
    // Only the expected text goes through as_written; the child's output is compared as it was
    // captured. A case therefore spells its line ends as plain \n.
    EXPECT_EQ(result.out, as_written(c.out));
    EXPECT_EQ(result.err, as_written(c.err));
    EXPECT_EQ(result.exit_status, c.exit_status);
}

// Each instantiation registers its cases under its own prefix, such as Decode/Nelfp, so the plain
// TEST(Nelfp, ...) tests further down can share the name without a clash of fixtures.
class Nelfp : public testing::TestWithParam<NelfpCase> {};

TEST_P(Nelfp, WritesExactlyThis) {
    expect_run(GetParam());
}

const std::string decode_input = "# a log\n7D 00 2D\n\n  0x40 0xff ff  \r\n7D002D\n30 00 01\nFD FF FF\n6F FF FF";

// Records arrive as text, hex dump or packed bytes. An invalid record is an answer: it prints
// "invalid" and gives 1, or 0 under --invalid=mark or skip. A malformed one is trouble: the run
// stops with 2 after writing what came before. With a stride of 1073741827 the two bytes after the
// first record lie in the gap, so they are no partial record; with the default stride the same
// five bytes give one at offset 3. The packed byte 1A is there because a Windows text-mode read
// would take it for the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Decode, Nelfp,
    testing::Values(
        NelfpCase{{"decode"}, decode_input, "0.05\n65535.00\n0.05\ninvalid\n-0.00\n65535000790890971136.00\n", "", 1},
        NelfpCase{
            {"decode", "--format=shortest"}, decode_input, "0.045\n65535\n0.045\ninvalid\n-0.001\n6.5535e+19\n", "", 1},
        NelfpCase{{"decode", "-f", "exact"},
                  decode_input,
                  "0.04500000178813934326171875\n65535\n0.04500000178813934326171875\ninvalid\n"
                  "-0.001000000047497451305389404296875\n65535000790890971136\n",
                  "",
                  1},
        NelfpCase{{"decode", "--csv"},
                  decode_input,
                  "file,line,offset,control,high,low,valid,value\n-,2,8,7D,00,2D,true,0.05\n"
                  "-,4,18,40,FF,FF,true,65535.00\n-,5,36,7D,00,2D,true,0.05\n-,6,43,30,00,01,false,\n"
                  "-,7,52,FD,FF,FF,true,-0.00\n-,8,61,6F,FF,FF,true,65535000790890971136.00\n",
                  "",
                  1},
        NelfpCase{{"decode", "-"}, "40 00 01\n7F 00 01\n", "1.00\n0.10\n", "", 0}, NelfpCase{{"decode"}, "", "", "", 0},
        // The first malformed record stops the run; what came before is written.
        NelfpCase{{"decode"},
                  "40 00 01\n7D 00 2D 00\n40 00 02\n",
                  "1.00\n",
                  "nelfp: -:2: '7D 00 2D 00': not three hex bytes or six hex digits\n",
                  2},
        NelfpCase{{"decode"},
                  "40 00 01\n\n1FF 00 00\n",
                  "1.00\n",
                  "nelfp: -:3: '1FF 00 00': not three hex bytes or six hex digits\n",
                  2},
        NelfpCase{{"decode"}, "7D 00 # two\n", "", "nelfp: -:1: '7D 00': not three hex bytes or six hex digits\n", 2},
        NelfpCase{{"decode"}, "7D002\n", "", "nelfp: -:1: '7D002': not three hex bytes or six hex digits\n", 2},
        // Every form of three bytes that read_encoding takes, a comment after it.
        NelfpCase{{"decode"},
                  "7D 00 2D # setpoint\n7D,00,2D\n7D:00:2D\n7D; 00; 2D\n7D\t00\t2D\n0x7D002D\n0x7D 0x00 0x2D\r\n",
                  "0.05\n0.05\n0.05\n0.05\n0.05\n0.05\n0.05\n",
                  "",
                  0},
        // A line may hold 4096 bytes, a CR before its LF not counted.
        NelfpCase{{"decode"}, "7D002D" + std::string(4090, ' ') + "\r\n", "0.05\n", "", 0},
        NelfpCase{{"decode"},
                  "40 00 01\n7D002D" + std::string(4091, ' ') + "\n",
                  "1.00\n",
                  "nelfp: -:2: line longer than 4096 bytes\n",
                  2},
        // Input is never echoed raw: control and non-ASCII bytes escaped, long tokens cut.
        NelfpCase{{"decode"},
                  "\x1b]0;title\x07 00 2D\n",
                  "",
                  "nelfp: -:1: '\\x1B]0;title\\x07 00 2D': not three hex bytes or six hex digits\n",
                  2},
        NelfpCase{{"decode"},
                  "caf\xC3\xA9 00 00\n",
                  "",
                  "nelfp: -:1: 'caf\\xC3\\xA9 00 00': not three hex bytes or six hex digits\n",
                  2},
        NelfpCase{{"decode"},
                  std::string(3000, 'Z') + "\n",
                  "",
                  "nelfp: -:1: '" + std::string(40, 'Z') + "...': not three hex bytes or six hex digits\n",
                  2},
        // A line refused gives none of its bytes: the records of the lines before it come first.
        NelfpCase{{"decode", "--hex"},
                  "7d 00 2d 40\n00 01 zz\x1b\n",
                  "0.05\n",
                  "nelfp: -:2: 'zz\\x1B': not hex byte pairs\n",
                  2},
        NelfpCase{{"decode", "--hex"}, "7d 00 2d 4\n", "", "nelfp: -:1: '4': not hex byte pairs\n", 2},
        // Text bytes of one digit, as 1.1 took them.
        NelfpCase{{"decode"}, "7D 0 2D\n0x7D 0x0 0x2D\n40 0 1\n", "0.05\n0.05\n1.00\n", "", 0},
        // --count ends the reading, whatever follows; 0 reads nothing.
        NelfpCase{{"decode", "--hex", "--count=1"}, "7d002d\nzz\n", "0.05\n", "", 0},
        NelfpCase{{"decode", "--count=0"}, "zz\n", "", "", 0},
        NelfpCase{{"decode", "--binary", "--stride=1073741827", "--csv"},
                  std::string("\x40\x00\x01\x7D\x00", 5),
                  "file,line,offset,control,high,low,valid,value\n-,,0,40,00,01,true,1.00\n",
                  "",
                  0},
        // A dump's offsets are the records' offsets; positions are lines, offsets said in words.
        NelfpCase{{"decode", "--hex", "--csv"},
                  "00000006: 7d00 2d40 0001  }.-@..\n0000000c: 7d00  }.\n",
                  "file,line,offset,control,high,low,valid,value\n-,,6,7D,00,2D,true,0.05\n"
                  "-,,9,40,00,01,true,1.00\n",
                  "nelfp: -:2: partial record of 2 bytes at offset 12, at the end\n",
                  2},
        NelfpCase{{"decode"},
                  std::string("7D 00 2D\n\x40\x00\x01\x00\n", 13),
                  "0.05\n",
                  "nelfp: -:2: '@\\x00\\x01\\x00': not three hex bytes or six hex digits (this looks like "
                  "packed bytes: try --binary)\n",
                  2},
        // Invalid records: marked and failing, marked, or left out.
        NelfpCase{{"decode", "--invalid=mark"}, "30 00 01\n40 00 01\n", "invalid\n1.00\n", "", 0},
        NelfpCase{{"decode", "--invalid=skip", "--csv"},
                  "30 00 01\n40 00 01\n",
                  "file,line,offset,control,high,low,valid,value\n-,2,9,40,00,01,true,1.00\n",
                  "",
                  0},
        NelfpCase{{"decode", "--count=2"}, "40 00 01\n# c\n40 00 02\n40 00 03\n", "1.00\n2.00\n", "", 0},
        NelfpCase{{"decode", "--binary"}, std::string("\x40\x00\x01\x7D\x00\x2D", 6), "1.00\n0.05\n", "", 0},
        NelfpCase{{"decode", "--binary", "--csv"},
                  std::string("\x30\x00\x01\x40\x1A\x0D", 6),
                  "file,line,offset,control,high,low,valid,value\n-,,0,30,00,01,false,\n-,,3,40,1A,0D,true,6669.00\n",
                  "",
                  1},
        NelfpCase{{"decode", "-b"},
                  std::string("\x40\x00\x01\x7D\x00", 5),
                  "1.00\n",
                  "nelfp: -: partial record of 2 bytes at offset 3, at the end\n",
                  2}));

// Rounding is judged on the stored float. 7D 00 2D holds 0.0450000017..., above 0.045, so
// --round=down moves to 7A AF C7, which is 44999 x 10^-6. --all lists by rising mantissa, unsigned
// before signed; 50 80 00 and 7B C3 50 have no signed twin because their mantissas, 32768 and
// 50000, exceed 32767. The difference under -v is the stored value minus the number, and a leading
// < or > marks it as a bound. An empty argument gets an "invalid" line, while an empty line of
// standard input is skipped.
INSTANTIATE_TEST_SUITE_P(
    Encode, Nelfp,
    testing::Values(
        NelfpCase{{"encode", "0.045"}, "", "7D 00 2D\n", "", 0},
        NelfpCase{{"encode", "-0.5", "1", "0", "0.5"}, "", "DF FF FF\n40 00 01\n40 00 00\n5F 00 01\n", "", 0},
        NelfpCase{{"encode", "--round=down", "0.045"}, "", "7A AF C7\n", "", 0},
        NelfpCase{{"encode", "--round", "up", "-0.045"}, "", "D0 F4 7B\n", "", 0},
        NelfpCase{{"encode", "-r", "toward-zero", "1e30"}, "", "6F FF FF\n", "", 0},
        NelfpCase{{"encode", "--all", "0.5"},
                  "",
                  "5F 00 01\nDF 00 01\n5E 00 02\nDE 00 02\n5D 00 04\nDD 00 04\n7F 00 05\nFF 00 05\n"
                  "5C 00 08\nDC 00 08\n5B 00 10\nDB 00 10\n5A 00 20\nDA 00 20\n7E 00 32\nFE 00 32\n"
                  "59 00 40\nD9 00 40\n58 00 80\nD8 00 80\n57 01 00\nD7 01 00\n7D 01 F4\nFD 01 F4\n"
                  "56 02 00\nD6 02 00\n55 04 00\nD5 04 00\n54 08 00\nD4 08 00\n53 10 00\nD3 10 00\n"
                  "7C 13 88\nFC 13 88\n52 20 00\nD2 20 00\n51 40 00\nD1 40 00\n50 80 00\n7B C3 50\n",
                  "",
                  0},
        NelfpCase{{"encode", "-v", "0.045", "1"},
                  "",
                  "7D 00 2D  0.04500000178813934326171875  +0.00000000178813934326171875\n"
                  "40 00 01  1  0\n",
                  "",
                  0},
        // Exact however long the number; a bound, marked, when the digits run too far.
        NelfpCase{{"encode", "-v", "0.0450000000000000000000000000000000000001"},
                  "",
                  "7D 00 2D  0.04500000178813934326171875  +0.0000000017881393432617187499999999999999\n",
                  "",
                  0},
        NelfpCase{{"encode", "--verbose", "--round=up", "1e-999999999999"},
                  "",
                  "70 00 01  0.00000000000000010000000168623835263871646450439811815158464014530181884765625"
                  "  <+0.00000000000000010000000168623835264\n",
                  "",
                  0},
        NelfpCase{{"encode", "-v", "-r", "down", "-1e-999999999999"},
                  "",
                  "F0 FF FF  -0.00000000000000010000000168623835263871646450439811815158464014530181884765625"
                  "  >-0.00000000000000010000000168623835264\n",
                  "",
                  0},
        // A line for every number, so that the output lines up with the input.
        NelfpCase{{"encode", "abc", "0.045", "1e30", ""},
                  "",
                  "invalid\n7D 00 2D\ninvalid\ninvalid\n",
                  "nelfp: 'abc': not a decimal number\nnelfp: '1e30': out of range\n"
                  "nelfp: '': not a decimal number\n",
                  1},
        NelfpCase{{"encode"}, "0.045\n  -1  \r\n\n12.5", "7D 00 2D\nC0 FF FF\n5F 00 19\n", "", 0},
        NelfpCase{{"encode", "--", "-1"}, "", "C0 FF FF\n", "", 0},
        // An argument is read as a line is: blanks around it left out.
        NelfpCase{{"encode", " 1.5", "1.5\t"}, "", "5F 00 03\n5F 00 03\n", "", 0},
        NelfpCase{{"encode", "--csv", "-v", "0.045", "x"},
                  "",
                  "line,number,status,control,high,low,value,exact,difference\n"
                  ",0.045,ok,7D,00,2D,0.045,0.04500000178813934326171875,+0.00000000178813934326171875\n"
                  ",x,not_a_number,,,,,,\n",
                  "nelfp: 'x': not a decimal number\n",
                  1},
        NelfpCase{{"encode", "--json", "-"},
                  "0.5\n1e30\n",
                  "{\"line\":1,\"number\":\"0.5\",\"status\":\"ok\",\"bytes\":\"5F0001\",\"value\":0.5}\n"
                  "{\"line\":2,\"number\":\"1e30\",\"status\":\"out_of_range\",\"bytes\":null,\"value\":null}\n",
                  "nelfp: -:2: '1e30': out of range\n",
                  1},
        NelfpCase{{"encode", "--json", "--csv", "1"},
                  "",
                  "",
                  "nelfp: --json and --csv cannot be given together\n"
                  "Try 'nelfp encode --help' for more information.\n",
                  2},
        NelfpCase{{"encode", "--round=sideways", "1"},
                  "",
                  "",
                  "nelfp: unknown rounding 'sideways' (nearest, down, up or toward-zero)\n"
                  "Try 'nelfp encode --help' for more information.\n",
                  2}));

// Messages about arguments name only the number, while those about standard input add "-:" and a
// line number that counts blank lines and comments too. The long line has 4097 digits, one past
// the limit, and ends the run with 2, though the line before it is still answered. The smallest
// nonzero magnitude is 1 x 10^-16, so 1e-30 rounds to 0: that earns a message but leaves the
// status at 0, since an encoding was given.
INSTANTIATE_TEST_SUITE_P(EncodeLines, Nelfp,
                         testing::Values(
                             // Standard input for -, between arguments; comments and blank lines skipped.
                             NelfpCase{{"encode", "1", "-", "2"},
                                       "# setpoints\n0.045  # the valve\n\n  -1\r\n",
                                       "40 00 01\n7D 00 2D\nC0 FF FF\n41 00 01\n",
                                       "",
                                       0},
                             NelfpCase{{"encode"},
                                       "abc\n1e30\n0.5\n",
                                       "invalid\ninvalid\n5F 00 01\n",
                                       "nelfp: -:1: 'abc': not a decimal number\nnelfp: -:2: '1e30': out of range\n",
                                       1},
                             NelfpCase{{"encode"},
                                       "1\n" + std::string(4097, '1') + "\n",
                                       "40 00 01\n",
                                       "nelfp: -:2: line longer than 4096 bytes\n",
                                       2},
                             // A nonzero number that encodes as 0 is worth a word; zero itself is not.
                             NelfpCase{{"encode", "1e-30", "0.000", "-0e5"},
                                       "",
                                       "40 00 00\n40 00 00\n40 00 00\n",
                                       "nelfp: '1e-30': not zero, but encodes as 0\n",
                                       0}));

// A match prints nothing, mismatches go to standard output with status 1, and a line that cannot
// be read goes to standard error with 2. The bytes are compared by value with what the number
// rounds to, so 0.5 with DF 00 01 passes until --canonical asks for the one preferred encoding, 5F
// 00 01. Under nearest, 7A AF C7 is wrong for 0.045; under --round=down it is the right answer and
// 7D 00 2D is the wrong one. With --csv a passing line gets a row as well.
INSTANTIATE_TEST_SUITE_P(
    Check, Nelfp,
    testing::Values(
        NelfpCase{{"check"}, "# a table\n0.045 7D 00 2D\n0.5,5F,00,01\n1 40 00 01  # one\n\n", "", "", 0},
        NelfpCase{{"check"},
                  "0.045 7D 00 2D\n0.045 7A AF C7\n1 30 00 01\n1e30 6F FF FF\n0.5 DF 00 01\n",
                  "-:2: 0.045: 7A AF C7 decodes to 0.044999, not 0.045; 0.045 encodes as 7D 00 2D\n"
                  "-:3: 1: 30 00 01 is invalid; 1 encodes as 40 00 01\n"
                  "-:4: 1e30: out of range under --round=nearest; the bytes 6F FF FF decode to 6.5535e+19\n",
                  "",
                  1},
        // The value a number rounds to depends on the mode.
        NelfpCase{{"check", "--round=down"},
                  "0.045 7A AF C7\n0.045 7D 00 2D\n",
                  "-:2: 0.045: 7D 00 2D decodes to 0.045, not 0.044999; 0.045 encodes as 7A AF C7\n",
                  "",
                  1},
        NelfpCase{{"check", "--canonical"},
                  "0.5 5F 00 01\n0.5 DF 00 01\n",
                  "-:2: 0.5: DF 00 01 decodes to 0.5, but its canonical encoding is 5F 00 01\n",
                  "",
                  1},
        // A row for every line checked.
        NelfpCase{{"check", "--csv", "--canonical"},
                  "0.5 5F 00 01\n0.5 DF 0 1\n1 30 00 01\n1e30 6F FF FF\n",
                  "file,line,number,control,high,low,value,expected,encoding,result\n"
                  "-,1,0.5,5F,00,01,0.5,0.5,5F0001,pass\n-,2,0.5,DF,00,01,0.5,0.5,5F0001,not_canonical\n"
                  "-,3,1,30,00,01,,1,400001,invalid\n-,4,1e30,6F,FF,FF,6.5535e+19,,,out_of_range\n",
                  "",
                  1},
        NelfpCase{{"check", "--json"},
                  "0.045 7A AF C7\n",
                  "{\"file\":\"-\",\"line\":1,\"number\":\"0.045\",\"bytes\":\"7AAFC7\",\"valid\":true,"
                  "\"value\":0.044999,\"expected\":0.045,\"encoding\":\"7D002D\",\"result\":\"wrong_value\"}\n",
                  "",
                  1},
        // A line that is no setpoint ends its file.
        NelfpCase{{"check"},
                  "1 40 00 01\n\x1b 40 00 01\n0.045\n",
                  "",
                  "nelfp: -:2: '\\x1B 40 00 01': expected a number and three hex bytes (0.045 7D 00 2D)\n",
                  2}));

// The full explanation of 7D 00 2D, which three cases below use whole or in part. Two of them cut
// it at "Byte0" and at the blank line before "control", so those marks must survive an edit:
// without "Byte0", substr throws std::out_of_range while the cases are being built, and without
// the other, npos + 1 wraps to 0 and the whole text is taken.
const std::string explained_045 =
    "Byte2 \"7D\" reads as 7D\n"
    "Byte1 \"00\" reads as 00\n"
    "Byte0 \"2D\" reads as 2D\n"
    "\n"
    "control 7D = 0111 1101\n"
    "  bit 7     signed_mantissa  0      unsigned mantissa, 0 to 65535\n"
    "  bit 6     valid            1      valid: the value is decoded\n"
    "  bit 5     decimal_base     1      base 10\n"
    "  bits 4-0  exponent         11101  -3 (five-bit two's complement)\n"
    "mantissa 002D = 45 (unsigned)\n"
    "\n"
    "exact product   45 x 10^-3 = 0.045\n"
    "stored float    0.04500000178813934326171875\n"
    "rounding error  +0.00000000178813934326171875 (relative +3.97e-08)\n"
    "shortest text   0.045\n"
    "next below      0.044999 (7A AF C7)\n"
    "next above      0.045001 (7A AF C9)\n"
    "\n"
    "neldec prints   The answer is 0.05\n";

// Three arguments are read by neldec's lenient rules, one argument by the strict forms decode
// takes. So 0x40 as one of three reads as 00 and makes the record invalid, while 0x7D002D alone is
// fine. In the overflow case 1FF x 100 + 2345 is 22245 in hex, and keeping sixteen bits leaves
// 2245, or 8773. An invalid record gives status 1 and null for every derived member in JSON. The
// exponent lines use the raw-string delimiter j because their text contains )", which would end a
// plain raw string early.
INSTANTIATE_TEST_SUITE_P(
    Explain, Nelfp,
    testing::Values(
        NelfpCase{{"explain", "7D", "00", "2D"}, "", explained_045, "", 0},
        NelfpCase{{"explain", "0x40", "00", "01"},
                  "",
                  "Byte2 \"0x40\" reads as 00: the 'x' ends the number\n"
                  "Byte1 \"00\" reads as 00\n"
                  "Byte0 \"01\" reads as 01\n"
                  "\n"
                  "control 00 = 0000 0000\n"
                  "  bit 7     signed_mantissa  0      unsigned mantissa, 0 to 65535, not looked at\n"
                  "  bit 6     valid            0      invalid: nothing else is looked at\n"
                  "  bit 5     decimal_base     0      base 2, not looked at\n"
                  "  bits 4-0  exponent         00000  0 (five-bit two's complement), not looked at\n"
                  "mantissa 0001 = 1 (unsigned), not looked at\n"
                  "\n"
                  "neldec prints   Data Is Invalid!\n",
                  "",
                  1},
        NelfpCase{{"explain", "C0", "1FF", "12345"},
                  "",
                  "Byte2 \"C0\" reads as C0\n"
                  "Byte1 \"1FF\" reads as 1FF: its bits above the low byte fall out of the mantissa\n"
                  "Byte0 \"12345\" reads as 2345: only the last four digits count; it is added to Byte1 x "
                  "256 and carries into it\n"
                  "\n"
                  "control C0 = 1100 0000\n"
                  "  bit 7     signed_mantissa  1      signed mantissa, -32768 to 32767\n"
                  "  bit 6     valid            1      valid: the value is decoded\n"
                  "  bit 5     decimal_base     0      base 2\n"
                  "  bits 4-0  exponent         00000  0 (five-bit two's complement)\n"
                  "mantissa 2245 = 8773 (signed, from 1FF x 100 + 2345 modulo 10000)\n"
                  "\n"
                  "exact product   8773 x 2^0 = 8773\n"
                  "stored float    8773\n"
                  "rounding error  0 (exact)\n"
                  "shortest text   8773\n"
                  "next below      8772.75 (5E 89 13)\n"
                  "next above      8773.25 (5E 89 15)\n"
                  "\n"
                  "neldec prints   The answer is 8773.00\n",
                  "",
                  0},
        // Three arguments as neldec reads them, one that starts with - too.
        NelfpCase{{"explain", "7D", "-x", "2D"},
                  "",
                  "Byte2 \"7D\" reads as 7D\nByte1 \"-x\" reads as 00: it starts with '-', no hex digit\n" +
                      explained_045.substr(explained_045.find("Byte0")),
                  "",
                  0},
        NelfpCase{{"explain", "7D", "00"},
                  "",
                  "",
                  "nelfp: missing bytes: expected BYTE2 BYTE1 BYTE0 or one BYTES\n"
                  "Try 'nelfp explain --help' for more information.\n",
                  2},
        // One argument holds all three bytes, in any form read_encoding takes.
        NelfpCase{{"explain", "0x7D002D"},
                  "",
                  "\"0x7D002D\" reads as 7D 00 2D; neldec itself takes three arguments: neldec 7D 00 2D\n" +
                      explained_045.substr(explained_045.find("\n\ncontrol") + 1),
                  "",
                  0},
        NelfpCase{{"explain", "7D 00 2"},
                  "",
                  "",
                  "nelfp: '7D 00 2': not three hex bytes or six hex digits (\"7D 00 2D\", 7D002D)\n"
                  "Try 'nelfp explain --help' for more information.\n",
                  2},
        // The object the page shows, member for member.
        NelfpCase{
            {"explain", "--json", "7D,00,2D"},
            "",
            R"({"encoding":"7D002D","valid":true,"fields":[)"
            R"({"name":"signed_mantissa","high_bit":7,"low_bit":7,"bits":"0","meaning":"unsigned mantissa, 0 to 65535","looked_at":true},)"
            R"({"name":"valid","high_bit":6,"low_bit":6,"bits":"1","meaning":"valid: the value is decoded","looked_at":true},)"
            R"({"name":"decimal_base","high_bit":5,"low_bit":5,"bits":"1","meaning":"base 10","looked_at":true},)"
            R"j({"name":"exponent","high_bit":4,"low_bit":0,"bits":"11101","meaning":"-3 (five-bit two's complement)","looked_at":true}],)j"
            R"("mantissa_word":"002D","mantissa":45,"base":10,"exponent":-3,"value":0.045,"float_bits":"3D3851EC",)"
            R"("exact_product":"0.045",)"
            R"("exact":"0.04500000178813934326171875","shortest":"0.045","fixed":"0.05",)"
            R"("rounding_error":"+0.00000000178813934326171875","is_exact":false,"relative_error":3.973642988726785e-08,)"
            R"("below":{"value":0.044999,"encoding":"7AAFC7","shortest":"0.044999"},)"
            R"("above":{"value":0.045001,"encoding":"7AAFC9","shortest":"0.045001"},"neldec_line":"The answer is 0.05"})"
            "\n",
            "",
            0},
        NelfpCase{
            {"explain", "--json", "30", "0", "1"},
            "",
            R"({"encoding":"300001","valid":false,"fields":[)"
            R"({"name":"signed_mantissa","high_bit":7,"low_bit":7,"bits":"0","meaning":"unsigned mantissa, 0 to 65535","looked_at":false},)"
            R"({"name":"valid","high_bit":6,"low_bit":6,"bits":"0","meaning":"invalid: nothing else is looked at","looked_at":true},)"
            R"({"name":"decimal_base","high_bit":5,"low_bit":5,"bits":"1","meaning":"base 10","looked_at":false},)"
            R"j({"name":"exponent","high_bit":4,"low_bit":0,"bits":"10000","meaning":"-16 (five-bit two's complement)","looked_at":false}],)j"
            R"("mantissa_word":"0001","mantissa":1,"base":10,"exponent":-16,"value":null,"float_bits":null,)"
            R"("exact_product":null,)"
            R"("exact":null,"shortest":null,"fixed":null,"rounding_error":null,"is_exact":null,"relative_error":null,)"
            R"("below":null,"above":null,"neldec_line":"Data Is Invalid!"})"
            "\n",
            "",
            1}));

// Three cases compare this byte for byte, with and without a command before --version, so a change
// of version or year in the program has to be made here as well.
const std::string version_text =
    "nelfp (neldec) 2.1.0\n"
    "Copyright (C) 2026 The neldec authors.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// A usage error writes nothing to standard output, gives status 2 and ends with a hint. The hint
// names the command once one is known, such as 'nelfp decode --help', and plain 'nelfp --help'
// when the command is missing or unknown. The limits are tested at their edges: a stride of 2 is
// shorter than a three-byte record, 257 threads is one too many, and -j0 is accepted. A command
// name is escaped before it is echoed, just as input is.
INSTANTIATE_TEST_SUITE_P(
    Common, Nelfp,
    testing::Values(NelfpCase{{"--version"}, "", version_text, "", 0},
                    NelfpCase{{"explain", "--version"}, "", version_text, "", 0},
                    NelfpCase{{"decode", "--version"}, "", version_text, "", 0},
                    NelfpCase{{}, "", "", "nelfp: missing command\nTry 'nelfp --help' for more information.\n", 2},
                    NelfpCase{{"frobnicate"},
                              "",
                              "",
                              "nelfp: unknown command 'frobnicate'\nTry 'nelfp --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "--fast"},
                              "",
                              "",
                              "nelfp: unknown option '--fast'\nTry 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "-q"},
                              "",
                              "",
                              "nelfp: unknown option '-q'\nTry 'nelfp decode --help' for more information.\n",
                              2},
                    // Inside a bundle, the unknown option is named as itself.
                    NelfpCase{{"encode", "-vq", "1"},
                              "",
                              "",
                              "nelfp: unknown option '-q'\nTry 'nelfp encode --help' for more information.\n",
                              2},
                    NelfpCase{
                        {"decode", "--csv=1"},
                        "",
                        "",
                        "nelfp: option '--csv' takes no argument\nTry 'nelfp decode --help' for more information.\n",
                        2},
                    NelfpCase{{"decode", "--stride=2", "-b"},
                              "",
                              "",
                              "nelfp: invalid --stride '2' (a whole number, at least 3)\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "--csv", "--json"},
                              "",
                              "",
                              "nelfp: --csv and --json cannot be given together\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "-x", "--binary"},
                              "",
                              "",
                              "nelfp: --hex and --binary cannot be given together\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "--skip=3"},
                              "",
                              "",
                              "nelfp: --order, --skip and --stride need --binary or --hex\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"frob\x1b[2J"},
                              "",
                              "",
                              "nelfp: unknown command 'frob\\x1B[2J'\nTry 'nelfp --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "--format"},
                              "",
                              "",
                              "nelfp: option needs an argument: '--format'\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"decode", "--threads=257"},
                              "",
                              "",
                              "nelfp: invalid --threads '257' (a whole number from 0 to 256)\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2},
                    NelfpCase{{"encode", "-j", "two", "1"},
                              "",
                              "",
                              "nelfp: invalid --threads 'two' (a whole number from 0 to 256)\n"
                              "Try 'nelfp encode --help' for more information.\n",
                              2},
                    NelfpCase{{"check", "-j0", "--line-buffered"}, "0.5 5F 00 01\n", "", "", 0},
                    NelfpCase{{"decode", "--format=round"},
                              "",
                              "",
                              "nelfp: unknown format 'round' (fixed, shortest or exact)\n"
                              "Try 'nelfp decode --help' for more information.\n",
                              2}));

// Help goes to standard output, in lines that fit 79 columns, each help's
// options described from one column; explain's two forms both shown.
TEST(Nelfp, HelpGoesToStandardOutput) {
    // The top-level help and each command's are held to the same layout. Index 1 exists in every
    // list, so argv[1] is a fit label for failures.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{{"nelfp", "--help"},
                                                                                      {"nelfp", "decode", "--help"},
                                                                                      {"nelfp", "encode", "-h"},
                                                                                      {"nelfp", "check", "--help"},
                                                                                      {"nelfp", "explain", "--help"}}) {
        const auto result = run_child(NELFP_EXECUTABLE, argv);
        EXPECT_TRUE(result.out.starts_with("Usage: nelfp")) << argv[1];
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, 0);
        std::size_t start = 0;
        // Declared inside the loop, so each help text sets its own column; 0 means no option line
        // has been met yet.
        std::size_t column = 0;  // of the options' descriptions
        // Walks the text line by line, with the search for the next newline done in the condition.
        // Text after the last newline would not be looked at.
        for (std::size_t end = 0; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = result.out.substr(start, end - start);
            // Where standard output turns \n into \r\n, the \r is still at the end of the line
            // here; it takes no column on the screen and must not count against the 79.
            EXPECT_LE(line.size() - (line.ends_with('\r') ? 1 : 0), 79U) << line;
            // Option lines begin with a short option after two blanks, or with a long one alone
            // after six, where it lines up with the long names of the others. Other lines, such as
            // wrapped descriptions, are passed over.
            if (line.starts_with("  -") || line.starts_with("      --")) {
                // Starts at the first dash, goes to the first run of two blanks, which separates
                // the option from its description, and takes the next character that is not a
                // blank. An option line without such a gap yields npos, which differs from the
                // column of its neighbours and so fails the comparison.
                const std::size_t described = line.find_first_not_of(' ', line.find("  ", line.find('-')));
                // The first option line is compared with itself, which passes and sets the column
                // for the rest.
                EXPECT_EQ(described, column == 0 ? described : column) << argv[1] << ": " << line;
                // Taking over the new position even after a mismatch means one stray line can be
                // reported twice: when it leaves the column and when the next line returns to it.
                column = described;
            }
        }
    }
    const std::string commands = run_child(NELFP_EXECUTABLE, {"nelfp", "--help"}).out;
    // The blanks around the forms tie them to the start of an entry and to whole words.
    EXPECT_NE(commands.find("  explain BYTE2 BYTE1 BYTE0 "), std::string::npos);
    EXPECT_NE(commands.find("  explain BYTES "), std::string::npos);
}

#ifndef _WIN32
// A lost answer is trouble, whatever the command.
TEST(Nelfp, ReportsLostOutput) {
    // Commands that need no standard input and would otherwise succeed, so the status 2 below can
    // come only from the failed write. For -- options as for commands, argv[1] tells the runs
    // apart in a failure.
    const std::vector<std::vector<std::string>> runs = {
        {"nelfp", "encode", "0.045"}, {"nelfp", "explain", "7D", "00", "2D"}, {"nelfp", "--version"}};
    for (const auto& argv : runs) {
        // The output is small enough to sit in a buffer, so the error may first show when it is
        // flushed at the end. The program has to check that last flush too, or the run would end
        // with 0 and no answer.
        const auto full = run_child(NELFP_EXECUTABLE, argv, test_support::Stdout::full);
        EXPECT_EQ(full.out, "");
        EXPECT_EQ(full.err, "nelfp: write error: No space left on device\n") << argv[1];
        EXPECT_EQ(full.exit_status, 2);
        const auto closed = run_child(NELFP_EXECUTABLE, argv, test_support::Stdout::closed);
        // Only the start is compared here, since the reason after it depends on what the system
        // reports for a closed output, whereas a full one has the fixed text above.
        EXPECT_TRUE(closed.err.starts_with("nelfp: write error")) << argv[1];
        EXPECT_EQ(closed.exit_status, 2);
    }
    // Kept out of the list because decode needs a record on standard input before it has anything
    // to write.
    const auto decode = run_child(NELFP_EXECUTABLE, {"nelfp", "decode"}, test_support::Stdout::full, "40 00 01\n");
    EXPECT_EQ(decode.err, "nelfp: write error: No space left on device\n");
    EXPECT_EQ(decode.exit_status, 2);
}
#endif

// Several files and standard input, in the order given, each with its own
// line numbers; a file that cannot be opened is trouble, the rest still run.
TEST(Nelfp, DecodesFilesInTurn) {
    // The folder has a fixed name and is left in place, which create_directories accepts on the
    // next run. Nothing may create missing.txt in it, as the last check needs that name to be
    // absent.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "nelfp_files";
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const std::string& text) {
        // Binary mode keeps \n as one byte, which the offsets expected below rely on. The stream
        // is a temporary, so the file is flushed and closed at the end of this statement, before
        // the child opens it.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    };
    const std::string first = write("first.txt", "40 00 01\n");
    const std::string second = write("second.txt", "\n7F 00 01\n30 00 00\n");
    const std::string missing = (folder / "missing.txt").string();

    expect_run({{"decode", "--csv", first, "-", second},
                "C0 FF FF\n",
                "file,line,offset,control,high,low,valid,value\n" + first +
                    ",1,0,40,00,01,true,1.00\n-,1,0,C0,FF,FF,true,-1.00\n" + second + ",2,1,7F,00,01,true,0.10\n" +
                    second + ",3,10,30,00,00,false,\n",
                "",
                1});
    // The missing file comes first, so the 1.00 shows that the run went on to the next one, and
    // the 2 that a later success doesn't hide the failure.
    expect_run({{"decode", missing, first}, "", "1.00\n", "nelfp: " + missing + ": No such file or directory\n", 2});
}

// Cut into blocks of 1, 2, 3 and 7 records or lines and formatted on one
// thread and on four, a run writes what it writes as one block: the same
// output, the same messages, the same status, wherever the edges fall.
struct EdgeCase {
    // Printed by PrintTo but not made part of the test's name, which googletest numbers by
    // default, so blanks and commas are allowed.
    std::string name;
    std::vector<std::string> arguments;
    std::string input;
    // There is no field for the output: the run in one block supplies it. That run could agree
    // with the others while missing the situation meant, so the message and the status are pinned
    // here.
    std::string err;  // what the run says, which shows it met what the case is for
    int exit_status;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

// The second fixture keeps these cases apart from Nelfp's, as each of them starts nine processes
// instead of one.
class BlockEdges : public testing::TestWithParam<EdgeCase> {};

// The reference run comes first, on one thread and with the program's own block size; eight more
// follow, for two thread counts and four block sizes. Trying -j1 again with small blocks separates
// the causes: a failure there lies in the cutting, one with -j4 alone in putting the threads'
// results back in order.
TEST_P(BlockEdges, WriteWhatOneBlockWrites) {
    const EdgeCase& c = GetParam();
    std::vector<std::string> argv{"nelfp"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Must stay the last argument, because the loop below replaces argv.back() to change the
    // thread count.
    argv.emplace_back("-j1");
    const auto whole = run_child(NELFP_EXECUTABLE, argv, test_support::Stdout::captured, c.input);
    // If this fails, the comparisons below still run but only show that all runs agree on a result
    // that was not expected.
    EXPECT_EQ(whole.err, as_written(c.err));
    EXPECT_EQ(whole.exit_status, c.exit_status);
    for (const char* threads : {"-j1", "-j4"}) {
        argv.back() = threads;
        for (const char* records : {"1", "2", "3", "7"}) {
            // The block size is set through the child's environment, so the command line stays the
            // same as in the reference run apart from -j.
            const auto cut = run_child(NELFP_EXECUTABLE, argv, test_support::Stdout::captured, c.input,
                                       {std::string("NELFP_BLOCK_RECORDS=") + records});
            // Both sides were captured from the same program, so they are compared directly,
            // without as_written.
            EXPECT_EQ(cut.out, whole.out) << threads << ", blocks of " << records;
            EXPECT_EQ(cut.err, whole.err) << threads << ", blocks of " << records;
            EXPECT_EQ(cut.exit_status, whole.exit_status) << threads << ", blocks of " << records;
        }
    }
}

// "7D 00 2D"-style lines of `count` records, each different, every fifth
// one invalid.
std::string record_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // A line takes nine characters and the closing NUL, so sixteen are enough.
        std::array<char, 16> line{};
        std::snprintf(line.data(), line.size(), "%02X %02X %02X\n", i % 5 == 4 ? 0x30 : 0x78 + i % 8, i * 7 % 256, i);
        text += line.data();
    }
    return text;
}

// The same records as record_lines, as three raw bytes each, so the bytes of record i start at
// offset 3 x i.
std::string packed_records(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        // Appending an initializer list keeps NUL bytes, which begin with the very first record,
        // 78 00 00; appending a C string would stop at them.
        bytes +=
            {static_cast<char>(i % 5 == 4 ? 0x30 : 0x78 + i % 8), static_cast<char>(i * 7 % 256), static_cast<char>(i)};
    }
    return bytes;
}

// Records 4 and 9 are invalid, so a decode that reads all twelve ends with 1 unless --invalid says
// otherwise. Twelve divides evenly into blocks of 1, 2 and 3 but not of 7, which covers both a
// full and a short last block.
const std::string twelve = record_lines(12);
// The six digits and 4091 blanks make 4097 bytes, one more than a line may hold. The limit is also
// written into the cases of Decode, Nelfp, so a new limit has to change both.
const std::string long_line = "7D002D" + std::string(4091, ' ') + "\n";

// The positions in the messages are what a block edge could get wrong, as they count from the
// start of the input. Ten packed records put the partial one at 30; with --skip=1 and --stride=70,
// records start at 1, 71, 141 and 211, where a single byte is left. Hex lines may split a record
// between them. In the repeated-lines case 16 bytes are no multiple of 3, so the repeated line
// shifts the records: bytes 18 to 20 read 01 40 00, which is invalid and gives the 1.
INSTANTIATE_TEST_SUITE_P(
    Decode, BlockEdges,
    testing::Values(
        EdgeCase{"text", {"decode"}, "# a log\n\n" + twelve + "\n# end\n7D 00 2D", "", 1},
        EdgeCase{"text with a malformed line",
                 {"decode"},
                 record_lines(8) + "zz 00 01\n" + twelve,
                 "nelfp: -:9: 'zz 00 01': not three hex bytes or six hex digits\n",
                 2},
        EdgeCase{"text with a long line",
                 {"decode", "--csv"},
                 record_lines(5) + long_line + twelve,
                 "nelfp: -:6: line longer than 4096 bytes\n",
                 2},
        EdgeCase{"text with a long last line",
                 {"decode", "--json"},
                 twelve + std::string(5000, '7'),
                 "nelfp: -:13: line longer than 4096 bytes\n",
                 2},
        // The count ends the reading before the malformed line.
        EdgeCase{"text with --count", {"decode", "--count=6"}, record_lines(6) + "\nzz\n" + twelve, "", 1},
        EdgeCase{"text CSV", {"decode", "--csv", "--invalid=skip"}, "\n# a\n" + twelve + "\r\n\n" + twelve, "", 0},
        EdgeCase{"text JSON", {"decode", "--json", "-f", "exact"}, twelve + "# b\n" + twelve, "", 1},
        EdgeCase{"packed, a partial record at the end",
                 {"decode", "--binary"},
                 packed_records(10) + std::string("\x40\x00", 2),
                 "nelfp: -: partial record of 2 bytes at offset 30, at the end\n",
                 2},
        EdgeCase{"packed, --skip and --stride, the last stride cut short",
                 {"decode", "--binary", "--csv", "--skip=2", "--stride=4", "--invalid=mark"},
                 "hd" + packed_records(17) + "\x40\x00\x01",
                 "",
                 0},
        EdgeCase{"packed, a long stride",
                 {"decode", "--binary", "--json", "--stride=70", "--order=lhc"},
                 packed_records(70) + std::string(5, '\x7D'),
                 "",
                 1},
        EdgeCase{"packed, a long stride and a partial record",
                 {"decode", "--binary", "--stride=70", "--skip=1"},
                 "h" + packed_records(70) + "\x40",
                 "nelfp: -: partial record of 1 byte at offset 211, at the end\n",
                 2},
        EdgeCase{"packed, --count", {"decode", "--binary", "--count=9", "--invalid=skip"}, packed_records(20), "", 0},
        EdgeCase{"hex dump, a malformed line",
                 {"decode", "--hex", "--csv"},
                 "7d 00 2d 40 00 01 78\n07 02 79 0e 03 30 15\n04 7b\n1c 05 zz\n40 00 01\n",
                 "nelfp: -:4: 'zz': not hex byte pairs\n",
                 2},
        EdgeCase{"hex dump, a partial record",
                 {"decode", "--hex"},
                 "7d002d400001780702790e03301504\n7b1c05\n7c",
                 "nelfp: -:3: partial record of 1 byte at offset 18, at the end\n",
                 2},
        EdgeCase{"hex dump, repeated lines",
                 {"decode", "--hex", "--csv", "--count=17"},
                 "0000000 40 00 01 40 00 01 40 00 01 40 00 01 40 00 01 40\n*\n0000060 40 00 01\n0000063\n",
                 "",
                 1}));

INSTANTIATE_TEST_SUITE_P(
    EncodeAndCheck, BlockEdges,
    testing::Values(
        EdgeCase{"encode",
                 {"encode", "--all"},
                 "0.045\n# c\nabc\n\n1e-30\n0.5\n1e30\n-1\n2\n",
                 "nelfp: -:3: 'abc': not a decimal number\nnelfp: -:5: '1e-30': not zero, but encodes as 0\n"
                 "nelfp: -:7: '1e30': out of range\n",
                 1},
        EdgeCase{"encode, a long line",
                 {"encode", "-v"},
                 "1\n2\nx\n" + std::string(4097, '1') + "\n3\n",
                 "nelfp: -:3: 'x': not a decimal number\nnelfp: -:4: line longer than 4096 bytes\n",
                 2},
        EdgeCase{"check",
                 {"check", "--canonical"},
                 "0.045 7D 00 2D\n0.5 DF 00 01\nbad\n1 40 00 02\n\n# c\n1 40 00 01\n0.045 7A AF C7\n",
                 "nelfp: -:3: 'bad': expected a number and three hex bytes (0.045 7D 00 2D)\n",
                 2}));

// Records as they come from a device, every one checked against digits
// the test works out itself from the record's bits.
TEST(Nelfp, DecodesARandomDump) {
    // The standard fixes the sequence mt19937 yields for a seed, so the dump is the same
    // everywhere. The draws are masked directly because the library's distributions may give
    // different numbers on different platforms.
    std::mt19937 random(3);
    std::string dump;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        const auto control = static_cast<unsigned>(random() & 0xFF);
        const auto word = static_cast<unsigned>(random() & 0xFFFF);
        // The order of a packed record: control, high byte, low byte.
        dump += {static_cast<char>(control), static_cast<char>(word >> 8), static_cast<char>(word & 0xFF)};
        // Without the valid bit the other fields mean nothing, so such a record adds its line and
        // skips the arithmetic.
        if ((control & 0x40) == 0) {
            expected += "invalid\n";
            continue;
        }
        // Bit 7 of the control byte makes the word signed: FFFF is then -1, and 65535 without the
        // bit. Words below 8000 read the same both ways.
        const int mantissa =
            (control & 0x80) != 0 && word >= 0x8000 ? static_cast<int>(word) - 0x10000 : static_cast<int>(word);
        // Sign-extends the five-bit exponent, from -16 to 15: 1D is 29, and with bit 4 set 29 - 32
        // gives -3.
        const int exponent = static_cast<int>(control & 0x1F) - ((control & 0x10) != 0 ? 32 : 0);
        // The decimal base's values as decimal texts, rounded once by the
        // C++ library's reading; the binary base's are exact in a float.
        std::string text = std::to_string(mantissa);
        // For 7D 00 2D the text becomes 45e-3, which from_chars turns into the nearest float in
        // one rounding. Multiplying by a power of ten would round the power and the product
        // separately and could end one float off.
        if ((control & 0x20) != 0) {
            text.append(1, 'e').append(std::to_string(exponent));
        }
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        // Replaces the value read from the bare mantissa. A 16-bit mantissa fits the 24 bits of a
        // float, and exponents from -16 to 15 stay far inside its range, so the cast loses
        // nothing.
        if ((control & 0x20) == 0) {
            value = static_cast<float>(std::ldexp(static_cast<double>(mantissa), exponent));
        }
        std::array<char, 64> digits{};
        // Without a precision, to_chars writes the fewest digits that read back as the same float,
        // which is what --format=shortest promises: 0.045, not 0.04500000178813934.
        expected += std::string(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
        expected += '\n';
    }
    // The status is 1 because a random control byte lacks the valid bit about half the time, so
    // the dump holds many invalid records.
    expect_run({{"decode", "--binary", "--format=shortest"}, dump, expected, "", 1});
}

}  // namespace
