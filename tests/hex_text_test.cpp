/*
 * Checks the conversions between three-byte encodings and hex text, and between the enumerations
 * and their names. Text is written and compared, and pasted forms are read or refused. The name
 * checks share one template that walks a list of values, takes each name back through two lookups,
 * then tries unknown names and numbers past the list. The last test relies on the byte orders
 * being numbered 0 to 5, which that template checks.
 */
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using neldec::Encoding;

TEST(HexText, DigitValuesAreExactlyTheTwentyTwoHexDigits) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        int expected = -1;
        const std::string_view lower = "0123456789abcdef";
        const std::string_view upper = "0123456789ABCDEF";
        // The views leave out the literals' terminators, so byte 0 is not found and stays at -1.
        // Decimal digits sit at the same index in both strings, so it doesn't matter which is
        // searched first.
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
    // Ten characters is exactly the longest form tried, three bytes with a comma and a space
    // between them: 6 + 2 * 2.
    std::array<char, 10> text{};
    const Encoding e{0x7D, 0x00, 0xAF};
    // The deprecated form with no end still writes them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(std::string(text.data(), neldec::write_hex_bytes(text.data(), e)), "7D00AF");
    EXPECT_EQ(std::string(text.data(), neldec::write_hex_bytes(text.data(), e, ' ')), "7D 00 AF");
#pragma GCC diagnostic pop
    // Into [first, last), as std::to_chars: whole, or value_too_large.
    struct Case {
        std::string_view separator;
        std::string_view text;
    };
    for (const auto& [separator, expected] : {Case{"", "7D00AF"}, Case{" ", "7D 00 AF"}, Case{", ", "7D, 00, AF"}}) {
        // For the unspaced form, rooms 0 to 5 must fail and 6 to 10 succeed, so a bounds check
        // that is one off shows up.
        for (std::size_t room = 0; room <= text.size(); ++room) {
            const std::to_chars_result r = neldec::write_hex_bytes(text.data(), text.data() + room, e, separator);
            if (room < expected.size()) {
                EXPECT_EQ(r.ec, std::errc::value_too_large) << room;
                // On failure the pointer is the end of the range, not the place where writing
                // stopped.
                EXPECT_EQ(r.ptr, text.data() + room);
            } else {
                ASSERT_EQ(r.ec, std::errc{}) << room;
                EXPECT_EQ(std::string_view(text.data(), static_cast<std::size_t>(r.ptr - text.data())), expected);
            }
        }
    }
    // Evaluated by the compiler, so this also holds the function to being usable in constant
    // expressions, with room for exactly six characters.
    static_assert([] {
        std::array<char, 6> at{};
        return neldec::write_hex_bytes(at.data(), at.data() + at.size(), {0x7D, 0x00, 0x2D}).ptr == at.data() + 6;
    }());
    for (unsigned byte = 0; byte < 256; ++byte) {
        char* end = neldec::write_hex_byte(text.data(), static_cast<std::uint8_t>(byte));
        ASSERT_EQ(end - text.data(), 2);
        EXPECT_EQ(std::stoul(std::string(text.data(), 2), nullptr, 16), byte);
        // stoul takes either case, so capitals need a check of their own. The casts matter because
        // islower is undefined for negative values other than EOF.
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(text[0])) ||
                     std::islower(static_cast<unsigned char>(text[1])));
    }
}

TEST(HexText, ReadsTheFormsPeoplePaste) {
    const Encoding e{0x7D, 0x00, 0x2D};
    // Blanks may surround the bytes and a single separator, and the 0x prefix may stand once
    // before all six digits or before each byte.
    for (const std::string_view text :
         {"7D002D", "7d002d", "0x7D002D", "0X7d002D", "7D 00 2D", "0x7D 0x00 0x2D", "7D,00,2D", "7D;00;2D", "7D:00:2D",
          "7D, 00, 2D", "7D\t00\t2D", "  7D 00 2D\t", "7D  00 2D", "7D ,00 , 2D", "0x7D,0x00,0x2D"}) {
        const std::optional<Encoding> read = neldec::read_encoding(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, e) << text;
    }
}

TEST(HexText, RefusesWhatIsNotThreeBytes) {
    // Near misses of the accepted forms: an empty place between two commas, a byte of one or three
    // digits, a comma at either end, and line breaks, though tabs are accepted.
    for (const std::string_view text :
         {"", " ", "7D00", "7D002D00", "7D 00", "7D 00 2D 00", "7D 0 2D", "7D 000 2D", "7D,,00,2D", "7D, ,00,2D",
          "7D 00 2G", "0x", "0x7D0x002D", "7D-00-2D", "7D002D #", "x7D002D", "7D 00 2D,", ",7D 00 2D", "7D\n00\n2D"}) {
        EXPECT_FALSE(neldec::read_encoding(text).has_value()) << '"' << text << '"';
    }
}

// Each list holds every value once, in order, and each value's name reads
// back through both forms of the lookup.
template <typename Enum, std::size_t size>
void expect_names_round_trip(const std::array<Enum, size>& values, std::array<std::string_view, size> names,
                             std::optional<Enum> (*named)(std::string_view),
                             bool (*named_into)(std::string_view, Enum&)) {
    for (std::size_t i = 0; i < size; ++i) {
        // Values must equal their index, which rules out gaps, duplicates and a wrong order at
        // once.
        EXPECT_EQ(static_cast<std::size_t>(values[i]), i);
        EXPECT_EQ(neldec::name_of(values[i]), names[i]);
        EXPECT_EQ(named(names[i]), values[i]) << names[i];
        Enum read{};
        ASSERT_TRUE(named_into(names[i], read)) << names[i];
        EXPECT_EQ(read, values[i]);
    }
    // Lookups match the whole name exactly: case counts, and trailing blanks or line ends are not
    // trimmed.
    for (const std::string_view unknown : {"", "Nearest", "nearest ", "CHL", "up\n"}) {
        EXPECT_EQ(named(unknown), std::nullopt) << unknown;
        // Starts from the last value, not the first: a lookup that wrote zero on failure would
        // otherwise go unnoticed.
        Enum unchanged = values.back();
        EXPECT_FALSE(named_into(unknown, unchanged));
        EXPECT_EQ(unchanged, values.back());
    }
    EXPECT_EQ(neldec::name_of(static_cast<Enum>(size)), "");
    EXPECT_EQ(neldec::name_of(static_cast<Enum>(200)), "");
}

TEST(Names, EveryChoiceHasOneNameThatReadsBack) {
    using neldec::ByteOrder;
    using neldec::Rounding;
    using neldec::TextFormat;
    // The deprecated lookups into an out-parameter are held to the others.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    expect_names_round_trip<Rounding, 4>(neldec::roundings, {"nearest", "down", "up", "toward_zero"},
                                         neldec::rounding_named, neldec::rounding_named);
    // Each lookup is passed twice under one name; the two parameter types pick the overload that
    // returns an optional and the one that fills a reference.
    expect_names_round_trip<TextFormat, 3>(neldec::text_formats, {"fixed", "shortest", "exact"},
                                           neldec::text_format_named, neldec::text_format_named);
    expect_names_round_trip<ByteOrder, 6>(neldec::byte_orders, {"chl", "clh", "hlc", "lhc", "hcl", "lch"},
                                          neldec::byte_order_named, neldec::byte_order_named);
#pragma GCC diagnostic pop
    for (const Rounding r : neldec::roundings) {
        EXPECT_FALSE(neldec::meaning_of(r).empty());
    }
    // The statuses have names and no lookup: they are answers, not choices.
    const std::array<std::string_view, 3> statuses = {"ok", "not_a_number", "out_of_range"};
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(neldec::encode_statuses[i]), i);
        EXPECT_EQ(neldec::name_of(neldec::encode_statuses[i]), statuses[i]);
    }
    EXPECT_EQ(neldec::name_of(static_cast<neldec::EncodeStatus>(3)), "");
}

TEST(Names, EachByteOrderNamesWhereItsBytesLie) {
    // The name spells the stored order: c, h and l at positions 0, 1, 2.
    const std::array<std::uint8_t, 3> stored = {0x11, 0x22, 0x33};
    // The three stored bytes differ, so any swap shows. For hlc, c is at position 2, so control
    // must be 0x33, with high 0x11 and low 0x22.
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
