#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace {

using neldec::Encoding;

TEST(HexText, DigitValuesAreExactlyTheTwentyTwoHexDigits) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        int expected = -1;
        const std::string_view lower = "0123456789abcdef";
        const std::string_view upper = "0123456789ABCDEF";
        if (lower.find(ch) != std::string_view::npos) {
            expected = static_cast<int>(lower.find(ch));
        } else if (upper.find(ch) != std::string_view::npos) {
            expected = static_cast<int>(upper.find(ch));
        }
        EXPECT_EQ(neldec::hex_digit_value(ch), expected) << c;
    }
    static_assert(neldec::hex_digit_value('f') == 15 && neldec::hex_digit_value('g') == -1);
}

TEST(HexText, WritesBytesSpacedAndUnspaced) {
    std::array<char, 8> text{};
    const Encoding e{0x7D, 0x00, 0xAF};
    EXPECT_EQ(std::string(text.data(), neldec::write_hex_bytes(text.data(), e)), "7D00AF");
    EXPECT_EQ(std::string(text.data(), neldec::write_hex_bytes(text.data(), e, ' ')), "7D 00 AF");
    for (unsigned byte = 0; byte < 256; ++byte) {
        char* end = neldec::write_hex_byte(text.data(), static_cast<std::uint8_t>(byte));
        ASSERT_EQ(end - text.data(), 2);
        EXPECT_EQ(std::stoul(std::string(text.data(), 2), nullptr, 16), byte);
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(text[0])) ||
                     std::islower(static_cast<unsigned char>(text[1])));
    }
}

TEST(HexText, ReadsTheFormsPeoplePaste) {
    const Encoding e{0x7D, 0x00, 0x2D};
    for (const std::string_view text :
         {"7D002D", "7d002d", "0x7D002D", "0X7d002D", "7D 00 2D", "0x7D 0x00 0x2D", "7D,00,2D", "7D;00;2D", "7D:00:2D",
          "7D, 00, 2D", "7D\t00\t2D", "  7D 00 2D\t", "7D  00 2D", "7D ,00 , 2D", "0x7D,0x00,0x2D"}) {
        const std::optional<Encoding> read = neldec::read_encoding(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, e) << text;
    }
}

TEST(HexText, RefusesWhatIsNotThreeBytes) {
    for (const std::string_view text :
         {"", " ", "7D00", "7D002D00", "7D 00", "7D 00 2D 00", "7D 0 2D", "7D 000 2D", "7D,,00,2D", "7D, ,00,2D",
          "7D 00 2G", "0x", "0x7D0x002D", "7D-00-2D", "7D002D #", "x7D002D", "7D 00 2D,", ",7D 00 2D", "7D\n00\n2D"}) {
        EXPECT_FALSE(neldec::read_encoding(text).has_value()) << '"' << text << '"';
    }
}

template <typename Enum>
void expect_names_round_trip(std::initializer_list<std::pair<Enum, std::string_view>> table,
                             bool (*named)(std::string_view, Enum&)) {
    for (const auto& [value, name] : table) {
        EXPECT_EQ(neldec::name_of(value), name);
        Enum read{};
        ASSERT_TRUE(named(name, read)) << name;
        EXPECT_EQ(read, value);
    }
    Enum unchanged = table.begin()->first;
    EXPECT_FALSE(named("", unchanged));
    EXPECT_FALSE(named("Nearest", unchanged));
    EXPECT_EQ(unchanged, table.begin()->first);
    EXPECT_EQ(neldec::name_of(static_cast<Enum>(200)), "");
}

TEST(Names, EveryChoiceHasOneNameThatReadsBack) {
    using neldec::ByteOrder;
    using neldec::Rounding;
    using neldec::TextFormat;
    expect_names_round_trip<Rounding>({{Rounding::nearest, "nearest"},
                                       {Rounding::down, "down"},
                                       {Rounding::up, "up"},
                                       {Rounding::toward_zero, "toward_zero"}},
                                      neldec::rounding_named);
    expect_names_round_trip<TextFormat>(
        {{TextFormat::fixed, "fixed"}, {TextFormat::shortest, "shortest"}, {TextFormat::exact, "exact"}},
        neldec::text_format_named);
    expect_names_round_trip<ByteOrder>({{ByteOrder::control_high_low, "chl"},
                                        {ByteOrder::control_low_high, "clh"},
                                        {ByteOrder::high_low_control, "hlc"},
                                        {ByteOrder::low_high_control, "lhc"},
                                        {ByteOrder::high_control_low, "hcl"},
                                        {ByteOrder::low_control_high, "lch"}},
                                       neldec::byte_order_named);
    for (const Rounding r : {Rounding::nearest, Rounding::down, Rounding::up, Rounding::toward_zero}) {
        EXPECT_FALSE(neldec::meaning_of(r).empty());
    }
}

TEST(Names, EachByteOrderNamesWhereItsBytesLie) {
    // The name spells the stored order: c, h and l at positions 0, 1, 2.
    const std::array<std::uint8_t, 3> stored = {0x11, 0x22, 0x33};
    for (unsigned i = 0; i < 6; ++i) {
        const auto order = static_cast<neldec::ByteOrder>(i);
        const std::string_view name = neldec::name_of(order);
        const Encoding read = neldec::read_record(stored.data(), order);
        EXPECT_EQ(read.control, stored[name.find('c')]) << name;
        EXPECT_EQ(read.high, stored[name.find('h')]) << name;
        EXPECT_EQ(read.low, stored[name.find('l')]) << name;
    }
}

}  // namespace
