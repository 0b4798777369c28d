// The program under conditions only a POSIX system sets up easily: standard
// output that fails, an empty argument vector, and command lines at the
// kernel's limits.
#include "child_process.hpp"
#include "expected_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::banner;
using test_support::invalid;
using test_support::run_child;
using test_support::Stdout;
using test_support::usage_error;

// The path of the built program, put in by the build as the macro NELDEC_EXECUTABLE. It is
// separate from argv[0], which the cases below vary or leave out.
const std::string program = NELDEC_EXECUTABLE;

struct BrokenOutputCase {
    std::vector<std::string> argv;
    Stdout mode;
    // The system's text for the errno of the failed write: /dev/full refuses with ENOSPC, a closed
    // descriptor with EBADF. The whole line is compared, so the C library's wording counts.
    std::string reason;
};

class BrokenOutput : public testing::TestWithParam<BrokenOutputCase> {};

// A lost answer must never look like success to a script.
TEST_P(BrokenOutput, FailsWithOneLineOnStandardError) {
    const auto result = run_child(program, GetParam().argv, GetParam().mode);
    // The status is 1 even for valid_value, which exits with 0 when its output arrives, so the
    // program has to notice that the write itself failed.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "neldec: write error: " + GetParam().reason + "\n");
}

// One command line for each outcome: an answer, an invalid value and a usage error. Each is run
// against both broken outputs.
const std::vector<std::string> valid_value{"neldec", "40", "00", "01"};
const std::vector<std::string> invalid_value{"neldec", "30", "00", "01"};
const std::vector<std::string> too_few{"neldec", "40"};

INSTANTIATE_TEST_SUITE_P(Cases, BrokenOutput,
                         testing::Values(BrokenOutputCase{valid_value, Stdout::full, "No space left on device"},
                                         BrokenOutputCase{invalid_value, Stdout::full, "No space left on device"},
                                         BrokenOutputCase{too_few, Stdout::full, "No space left on device"},
                                         BrokenOutputCase{valid_value, Stdout::closed, "Bad file descriptor"},
                                         BrokenOutputCase{invalid_value, Stdout::closed, "Bad file descriptor"},
                                         BrokenOutputCase{too_few, Stdout::closed, "Bad file descriptor"}));

struct HostileCase {
    const char* what;
    std::vector<std::string> argv;
    std::string after_banner;
    int exit_status;
};

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, GetsTheOrdinaryAnswer) {
    if (GetParam().argv.empty() && test_support::runs_under_emulator()) {
        GTEST_SKIP() << "the emulator always gives a program its argv[0]";
    }
    const auto result = run_child(program, GetParam().argv);
    EXPECT_EQ(result.out, banner + GetParam().after_banner);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, GetParam().exit_status);
}

// Byte 0 is left out because it would end the argument. The counter is an int: an 8-bit one could
// not pass 0xFF, and the loop would not end.
std::string every_byte_after(const std::string& digits) {
    std::string text = digits;
    for (int byte = 1; byte <= 0xFF; ++byte) {
        text += static_cast<char>(byte);
    }
    return text;
}

// The kernel's limit for one argument is 128 KiB with its terminator.
std::string longest_argument_ending_in(const std::string& digits) {
    // 131072 bytes less the terminator leave 131071 characters: for 7F that is 131069 zeros and
    // the two digits. Leading zeros leave the value as it is, so the answer is that of 7F 00 01.
    return std::string(128 * 1024 - 1 - digits.size(), '0') + digits;
}

std::vector<std::string> many_arguments(std::size_t count) {
    std::vector<std::string> argv{"neldec"};
    argv.resize(count + 1, "40");
    return argv;
}

// The bytes after the digits start with 1, which is no hex digit, so 40, 00 and 01 are read and
// the rest is ignored. The same bytes with no digits before them give invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    testing::Values(
        HostileCase{"no argv at all", {}, usage_error, 1}, HostileCase{"an empty program name", {""}, usage_error, 1},
        HostileCase{"every byte after the digits",
                    {"neldec", every_byte_after("40"), every_byte_after("00"), every_byte_after("01")},
                    "The answer is 1.00\n",
                    0},
        HostileCase{"every byte alone", {"neldec", every_byte_after(""), "00", "01"}, invalid, 1},
        HostileCase{"high bytes only", {"neldec", "\x80\xC9\xFF", "\xB0", "\xE2\x95\x94"}, invalid, 1},
        HostileCase{"the longest arguments",
                    {"neldec", longest_argument_ending_in("7F"), longest_argument_ending_in("00"),
                     longest_argument_ending_in("01")},
                    "The answer is 0.10\n",
                    0},
        HostileCase{
            "a longest argument of non-digits", {"neldec", std::string(128 * 1024 - 1, 'z'), "00", "01"}, invalid, 1},
        HostileCase{"ten thousand arguments", many_arguments(10000), usage_error, 1}));

// GoogleTest finds PrintTo through the type's own namespace, so it must stay beside HostileCase.
// It prints the name alone, as an argument can run to 128 KiB.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.what;
}
void PrintTo(const BrokenOutputCase& c, std::ostream* os) {
    for (const std::string& argument : c.argv) {
        *os << argument << ' ';
    }
    *os << (c.mode == Stdout::full ? "> /dev/full" : ">&-");
}

}  // namespace
