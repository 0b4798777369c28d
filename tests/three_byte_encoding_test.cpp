#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "decodable_values.hpp"

namespace {

using neldec::encode_three_byte_value;
using neldec::EncodeStatus;
using neldec::Encoding;
using neldec::Rounding;
using neldec_test::compare_decimal;
using neldec_test::decodable_values;
using neldec_test::exact_text;

constexpr std::array all_modes = {Rounding::nearest, Rounding::down, Rounding::up, Rounding::toward_zero};

std::string hex(const Encoding& e) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%02X %02X %02X", e.control, e.high, e.low);
    return text.data();
}

std::string shortest_text(float value) {
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return {buffer.data(), end};
}

float decoded(const Encoding& e) {
    return neldec::decode_three_byte_value(e.control, e.high, e.low).value;
}

// Texts beside an exact decimal text, by far less than one part in 10^60:
// more digits make the magnitude a hair larger, or a hair smaller when the
// last digit is lowered first (exact texts end in a digit other than 0).
std::string with_digits_appended(const std::string& text, const std::string& digits) {
    const std::size_t e = text.find('e');
    const bool has_point = text.find('.') != std::string::npos;
    return text.substr(0, e) + (has_point ? "" : ".") + digits + text.substr(e);
}

std::string hair_farther_from_zero(const std::string& text) {
    return with_digits_appended(text, std::string(64, '0') + '1');
}

std::string hair_nearer_zero(std::string text) {
    const std::size_t e = text.find('e');
    text[e - 1] = static_cast<char>(text[e - 1] - 1);
    return with_digits_appended(text, std::string(64, '9'));
}

std::string hair_above(const std::string& exact) {
    if (exact.starts_with("0")) {
        return "1e-200";
    }
    return exact.starts_with("-") ? hair_nearer_zero(exact) : hair_farther_from_zero(exact);
}

std::string hair_below(const std::string& exact) {
    if (exact.starts_with("0")) {
        return "-1e-200";
    }
    return exact.starts_with("-") ? hair_farther_from_zero(exact) : hair_nearer_zero(exact);
}

// What each mode gives for a number strictly between the neighbouring
// decodable values below and above; side is the sign of number - midpoint.
float expected(Rounding mode, float below, float above, int side, bool negative) {
    switch (mode) {
    case Rounding::down:
        return below;
    case Rounding::up:
        return above;
    case Rounding::toward_zero:
        return negative ? above : below;
    case Rounding::nearest:
        break;
    }
    if (side == 0) {
        return std::fabs(below) < std::fabs(above) ? below : above;
    }
    return side < 0 ? below : above;
}

void expect_value(const std::string& text, Rounding mode, float value) {
    const neldec::EncodeResult r = encode_three_byte_value(text, mode);
    ASSERT_EQ(r.status, EncodeStatus::ok) << text << " mode " << static_cast<int>(mode);
    EXPECT_EQ(r.value, value) << text << " mode " << static_cast<int>(mode);
    EXPECT_EQ(decoded(r.encoding), r.value) << text << " encodes as " << hex(r.encoding);
}

// Neighbours in the value set: around zero, around both ends, and a sample
// through the middle.
std::vector<std::size_t> sample_indices() {
    const std::size_t size = decodable_values().size();
    const auto zero = static_cast<std::size_t>(
        std::lower_bound(decodable_values().begin(), decodable_values().end(), 0.0F) - decodable_values().begin());
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < 1500; ++i) {
        at.push_back(i);
        at.push_back(size - 2 - i);
        at.push_back(zero - 750 + i);
    }
    for (std::size_t i = 0; i + 1 < size; i += 613) {
        at.push_back(i);
    }
    return at;
}

TEST(Encode, BesideMidpointsAndValues) {
    const std::vector<float>& values = decodable_values();
    for (const std::size_t i : sample_indices()) {
        const float below = values[i];
        const float above = values[i + 1];
        const bool negative = above <= 0;
        const std::string midpoint = exact_text((static_cast<double>(below) + above) / 2);
        for (const Rounding mode : all_modes) {
            expect_value(exact_text(below), mode, below);
            expect_value(hair_above(exact_text(below)), mode, expected(mode, below, above, -1, negative));
            expect_value(hair_below(midpoint), mode, expected(mode, below, above, -1, negative));
            expect_value(midpoint, mode, expected(mode, below, above, 0, negative));
            expect_value(hair_above(midpoint), mode, expected(mode, below, above, 1, negative));
            expect_value(hair_below(exact_text(above)), mode, expected(mode, below, above, 1, negative));
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Every decodable value, written as the shortest text that reads back as
// that float, encodes back to it: under nearest always, under the other
// modes when the text lies on their side of the value.
class RoundTrip : public testing::TestWithParam<int> {};

TEST_P(RoundTrip, ShortestTextOfEveryValue) {
    constexpr int slices = 8;
    const std::vector<float>& values = decodable_values();
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < values.size(); i += slices) {
        const float value = values[i];
        const std::string text = shortest_text(value);
        const int side = compare_decimal(text, exact_text(value));
        if ((side < 0 && i == 0) || (side > 0 && i + 1 == values.size())) {
            continue;  // beyond an end: the Ends test
        }
        const float below = side < 0 ? values[i - 1] : value;
        const float above = side > 0 ? values[i + 1] : value;
        for (const Rounding mode : all_modes) {
            const float want = mode == Rounding::nearest ? value : expected(mode, below, above, 0, value < 0);
            const neldec::EncodeResult r = encode_three_byte_value(text, mode);
            if (r.status != EncodeStatus::ok || r.value != want) {
                ADD_FAILURE() << text << " mode " << static_cast<int>(mode) << " gave " << r.value;
                return;
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Slices, RoundTrip, testing::Range(0, 8));

TEST(Encode, Ends) {
    const float largest = 65535e15F;
    const float next_largest = 65534e15F;
    const float most_negative = -32768e15F;
    const float next_most_negative = -32767e15F;
    ASSERT_EQ(decodable_values().back(), largest);
    ASSERT_EQ(decodable_values().front(), most_negative);

    // Under nearest an end value reaches half a gap beyond itself.
    const std::string top = exact_text(static_cast<double>(largest) + (largest - next_largest) / 2.0);
    const std::string bottom =
        exact_text(static_cast<double>(most_negative) - (next_most_negative - most_negative) / 2.0);
    expect_value(top, Rounding::nearest, largest);
    expect_value(bottom, Rounding::nearest, most_negative);
    expect_value("-32768e15", Rounding::nearest, most_negative);
    expect_value("1e30", Rounding::down, largest);
    expect_value("1e30", Rounding::toward_zero, largest);
    expect_value("-1e30", Rounding::up, most_negative);
    expect_value("-1e30", Rounding::toward_zero, most_negative);

    const std::tuple<std::string, Rounding> out_of_range[] = {
        {hair_above(top), Rounding::nearest},
        {hair_below(bottom), Rounding::nearest},
        {"6.5536e19", Rounding::nearest},
        {"1e30", Rounding::nearest},
        {"1e30", Rounding::up},
        {"-1e30", Rounding::down},
        {"-32768e15", Rounding::down},
        {"1e999999999999", Rounding::nearest},
        {"-1e999999999999", Rounding::nearest},
        {hair_above(exact_text(largest)), Rounding::up},
    };
    for (const auto& [text, mode] : out_of_range) {
        const neldec::EncodeResult r = encode_three_byte_value(text, mode);
        EXPECT_EQ(r.status, EncodeStatus::out_of_range) << text << " mode " << static_cast<int>(mode);
        EXPECT_EQ(r.encoding.control, 0) << text;
    }
}

TEST(Encode, SmallNumbersRoundAsTheModeSays) {
    const float smallest = 1e-16F;
    for (const char* tiny : {"1e-30", "1e-999999999999", "0.00000000000000000000000001"}) {
        const std::string negative = std::string(1, '-').append(tiny);
        expect_value(tiny, Rounding::nearest, 0.0F);
        expect_value(tiny, Rounding::down, 0.0F);
        expect_value(tiny, Rounding::up, smallest);
        expect_value(tiny, Rounding::toward_zero, 0.0F);
        expect_value(negative, Rounding::nearest, 0.0F);
        expect_value(negative, Rounding::down, -smallest);
        expect_value(negative, Rounding::up, 0.0F);
        expect_value(negative, Rounding::toward_zero, 0.0F);
    }
}

TEST(Encode, CanonicalEncodings) {
    const std::tuple<std::string, std::string> cases[] = {
        {"1", "40 00 01"},     {"0.045", "7D 00 2D"}, {"0", "40 00 00"},      {"-0", "40 00 00"},
        {"0.5", "5F 00 01"},   {"-0.5", "DF FF FF"},  {"10", "61 00 01"},     {"-1", "C0 FF FF"},
        {"65535", "40 FF FF"}, {"32768", "4F 00 01"}, {"-32768", "CF FF FF"}, {"6.5535e19", "6F FF FF"},
        {"1e-16", "70 00 01"}, {"0.1", "7F 00 01"},
    };
    for (const auto& [text, encoding] : cases) {
        const neldec::EncodeResult r = encode_three_byte_value(text);
        ASSERT_EQ(r.status, EncodeStatus::ok) << text;
        EXPECT_EQ(hex(r.encoding), encoding) << text;
    }
}

TEST(Encode, Grammar) {
    for (const char* text : {"",    " ",     " 1",  "1 ",    "+",    "-",        ".",   "+.",  "e5",    ".e5",
                             "1e",  "1e+",   "1e-", "0x10",  "inf",  "-inf",     "nan", "NaN", "1.2.3", "--1",
                             "+-1", "1_000", "1,5", "1e5.0", "1ee5", "\xD9\xA1", "1\n", "1f",  "0b1"}) {
        EXPECT_EQ(encode_three_byte_value(text).status, EncodeStatus::not_a_number) << '"' << text << '"';
    }
    // A NUL inside the view is a character like any other.
    EXPECT_EQ(encode_three_byte_value(std::string_view("1\0", 2)).status, EncodeStatus::not_a_number);

    const std::tuple<std::string, float> numbers[] = {
        {"1", 1.0F},
        {"+1", 1.0F},
        {"-1", -1.0F},
        {".5", 0.5F},
        {"5.", 5.0F},
        {"-.5", -0.5F},
        {"1e5", 1e5F},
        {"1E-1", 0.1F},
        {"1e+1", 10.0F},
        {"0001", 1.0F},
        {"1.000", 1.0F},
        {"0.00", 0.0F},
        {"-0.0e-0", 0.0F},
        {"25e-1", 2.5F},
        {"0.025e2", 2.5F},
        {"1e-99999999999999999999999", 0.0F},
        {std::string(1, '1').append(799, '0').append("e-799"), 1.0F},
        {std::string("0.").append(799, '0').append("1e800"), 1.0F},
    };
    for (const auto& [text, value] : numbers) {
        expect_value(text, Rounding::nearest, value);
    }
    // 800 digits a hair above one.
    const std::string long_one = std::string("1.").append(798, '0').append("1");
    expect_value(long_one, Rounding::down, 1.0F);
    expect_value(long_one, Rounding::nearest, 1.0F);
    EXPECT_GT(encode_three_byte_value(long_one, Rounding::up).value, 1.0F);
}

TEST(Encode, DirectedModesBracketNearest) {
    for (const char* text : {"0.045", "3.14159", "-2.71828", "1013.26", "-0.001", "123456789", "7.7e-12"}) {
        const float down = encode_three_byte_value(text, Rounding::down).value;
        const float nearest = encode_three_byte_value(text, Rounding::nearest).value;
        const float up = encode_three_byte_value(text, Rounding::up).value;
        EXPECT_LT(down, up) << text;
        EXPECT_TRUE(nearest == down || nearest == up) << text;
        const auto at = std::upper_bound(decodable_values().begin(), decodable_values().end(), down);
        ASSERT_NE(at, decodable_values().end());
        EXPECT_EQ(*at, up) << text << ": down and up are not neighbours";
    }
}

// Every encoding, grouped by the value it decodes to: encodings_of lists
// each group whole, in canonical order, and nothing else.
TEST(EncodingsOf, EveryValidEncoding) {
    struct Entry {
        float value;
        std::uint32_t key;  // |mantissa|, then control byte
        Encoding encoding;
    };
    std::vector<Entry> entries;
    entries.reserve(128 << 16);
    for (unsigned control = 0x40; control <= 0xFF; ++control) {
        for (unsigned word = 0; (control & 0x40) != 0 && word <= 0xFFFF; ++word) {
            const Encoding e{static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(word >> 8),
                             static_cast<std::uint8_t>(word & 0xFF)};
            const int mantissa =
                (control & 0x80) != 0 && word >= 0x8000 ? static_cast<int>(word) - 0x10000 : static_cast<int>(word);
            entries.push_back({decoded(e), static_cast<std::uint32_t>(std::abs(mantissa)) << 8 | control, e});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.value < b.value || (a.value == b.value && a.key < b.key);
    });

    std::array<Encoding, neldec::max_encodings> out{};
    std::size_t groups = 0;
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = begin;
        while (end < entries.size() && entries[end].value == entries[begin].value) {
            ++end;
        }
        ++groups;
        const std::size_t count = neldec::encodings_of(entries[begin].value, out);
        bool same = count == end - begin;
        for (std::size_t i = 0; same && i < count; ++i) {
            same = hex(out[i]) == hex(entries[begin + i].encoding);
        }
        if (!same) {
            ADD_FAILURE() << "encodings of " << exact_text(entries[begin].value) << ": " << count << " listed, "
                          << end - begin << " exist, first " << hex(out[0]) << " vs " << hex(entries[begin].encoding);
            return;
        }
        begin = end;
    }
    EXPECT_EQ(groups, decodable_values().size());
}

TEST(EncodingsOf, ValuesNothingDecodesTo) {
    std::array<Encoding, neldec::max_encodings> out{};
    for (const float value : {std::nextafter(1.0F, 2.0F), 1e20F, -4e19F, 1e-17F, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(neldec::encodings_of(value, out), 0U) << value;
    }
    EXPECT_EQ(neldec::encodings_of(-0.0F, out), neldec::max_encodings);
    EXPECT_EQ(hex(out[0]), "40 00 00");
    EXPECT_EQ(hex(out[127]), "FF 00 00");
}

}  // namespace
