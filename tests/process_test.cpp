// The program as its users meet it: a real process, its exact output bytes
// and its exit status.
#include "child_process.hpp"
#include "expected_output.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using test_support::as_written;
using test_support::banner;
using test_support::invalid;
using test_support::run_child;
using test_support::usage_error;

// The arguments leave out the program name, which the test puts in front.
struct RunCase {
    std::vector<std::string> arguments;
    std::string after_banner;
    int exit_status;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << "neldec";
    // The quotes keep an empty argument visible in a failure message: three of them print as
    // neldec '' '' ''.
    for (const std::string& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
}

class Process : public testing::TestWithParam<RunCase> {};

TEST_P(Process, WritesExactlyThis) {
    const RunCase& c = GetParam();
    std::vector<std::string> argv{"neldec"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run_child(NELDEC_EXECUTABLE, argv);
    // The banner is expected before errors too, and their text comes on standard output: standard
    // error stays empty in each case.
    EXPECT_EQ(result.out, as_written(banner + c.after_banner));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, c.exit_status);
}

// The low five bits of the first byte are a signed exponent, 0x20 chooses base 10 over 2, and 0x80
// a signed mantissa. 5D 00 03 is 3 * 2^-3 = 0.375, a tie that prints as 0.38, while 0.125 prints
// as 0.12, both to even. 7D 00 05 is 0.005, whose float lies just below, hence 0.00. Larger
// numbers show how the parts join: 140 acts as 40, and 01 with 1FF gives 256 + 511 = 767.
INSTANTIATE_TEST_SUITE_P(Cases, Process,
                         testing::Values(RunCase{{}, usage_error, 1}, RunCase{{"40"}, usage_error, 1},
                                         RunCase{{"40", "00"}, usage_error, 1},
                                         RunCase{{"40", "00", "01", "00"}, usage_error, 1},
                                         RunCase{{"40", "00", "01"}, "The answer is 1.00\n", 0},
                                         RunCase{{"60", "00", "0A"}, "The answer is 10.00\n", 0},
                                         RunCase{{"C0", "FF", "FF"}, "The answer is -1.00\n", 0},
                                         RunCase{{"140", "00", "01"}, "The answer is 1.00\n", 0},
                                         RunCase{{"40", "01", "1FF"}, "The answer is 767.00\n", 0},
                                         RunCase{{"30", "00", "01"}, invalid, 1},
                                         RunCase{{"0x40", "00", "01"}, invalid, 1}, RunCase{{"", "", ""}, invalid, 1},
                                         RunCase{{"7D", "00", "05"}, "The answer is 0.00\n", 0},
                                         RunCase{{"7D", "00", "2D"}, "The answer is 0.05\n", 0},
                                         RunCase{{"5D", "00", "01"}, "The answer is 0.12\n", 0},
                                         RunCase{{"5D", "00", "03"}, "The answer is 0.38\n", 0},
                                         RunCase{{"6F", "FF", "FF"}, "The answer is 65535000790890971136.00\n", 0},
                                         RunCase{{"EF", "80", "00"}, "The answer is -32767999573724495872.00\n", 0},
                                         RunCase{{"FD", "FF", "FF"}, "The answer is -0.00\n", 0}));

}  // namespace
