#include <neldec/hex_argument.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

using neldec::parse_hex_argument;

struct HexCase {
    const char* text;
    std::uint16_t expected;
};

void PrintTo(const HexCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class HexArgument : public testing::TestWithParam<HexCase> {};

TEST_P(HexArgument, ReadsTheLeadingDigits) {
    EXPECT_EQ(parse_hex_argument(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, HexArgument,
                         testing::Values(HexCase{"", 0x0}, HexCase{"40", 0x40}, HexCase{"ff", 0xFF},
                                         HexCase{"FF", 0xFF}, HexCase{"fF", 0xFF}, HexCase{"0123456789", 0x6789},
                                         HexCase{"abcdef", 0xCDEF}, HexCase{"ABCDEF", 0xCDEF}, HexCase{"1FF", 0x1FF},
                                         HexCase{"FFFF", 0xFFFF}, HexCase{"12345", 0x2345},
                                         HexCase{"0000000000000000000040", 0x40}, HexCase{"0x40", 0x0},
                                         HexCase{"40h", 0x40}, HexCase{"4G", 0x4}, HexCase{"-1", 0x0},
                                         HexCase{"+1", 0x0}, HexCase{" 40", 0x0}, HexCase{"40 ", 0x40},
                                         HexCase{"7fz9", 0x7F}, HexCase{"g", 0x0}, HexCase{"G", 0x0}, HexCase{"@", 0x0},
                                         HexCase{"`", 0x0}, HexCase{"/", 0x0}, HexCase{":", 0x0}, HexCase{"\xB0", 0x0},
                                         HexCase{"4\xC1", 0x4}));

TEST(HexArgument, NullTextIsZero) {
    EXPECT_EQ(parse_hex_argument(nullptr), 0);
}

// Every byte value on its own: exactly 22 of them are digits, and no byte
// from 0x80 up is mistaken for one through sign extension.
TEST(HexArgument, EverySingleByte) {
    const std::string digits = "0123456789ABCDEFabcdef";
    for (int byte = 1; byte <= 0xFF; ++byte) {
        const std::string text{static_cast<char>(byte), '1'};
        const auto at = digits.find(static_cast<char>(byte));
        const std::uint16_t expected =
            at == std::string::npos ? 0 : static_cast<std::uint16_t>((at < 16 ? at : at - 6) * 16 + 1);
        EXPECT_EQ(parse_hex_argument(text.c_str()), expected) << "byte " << byte;
    }
}

// The scan stops at the first non-digit, so an array that ends there without
// a terminator is never read past (the sanitizer build catches a stray read).
TEST(HexArgument, StopsAtTheFirstNonDigit) {
    const std::array<char, 3> unterminated{'7', 'f', 'z'};
    EXPECT_EQ(parse_hex_argument(unterminated.data()), 0x7F);
}

TEST(HexArgument, KeepsTheLastFourDigitsOfAVeryLongRun) {
    std::string text(128 * 1024, 'F');
    text += "1234";
    EXPECT_EQ(parse_hex_argument(text.c_str()), 0x1234);
}

}  // namespace
