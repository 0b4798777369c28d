/*
 * Holds the encoder to answers worked out independently: texts, integers, doubles and blocks of
 * numbers are encoded under four roundings and compared with neighbours in the sorted list of
 * decodable values. The text tests build decimals at, or a hair beside, the points where a
 * rounding changes its answer. The double tests compare encode() with a reference that uses exact
 * sums, then hold the block kernels to encode()'s own results. Order matters there: results are
 * gathered in the order of the numbers, a row for each mode, and the kernels are compared with
 * them position by position.
 */
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "bits.hpp"
#include "decodable_values.hpp"
#include "double_encoder.hpp"
#include "encoding_paths.hpp"
#include "kernels.hpp"

namespace {

using neldec::EncodeStatus;
using neldec::Encoding;
using neldec::Rounding;
using neldec::detail::Kernel;
using neldec_test::checked_value;
using neldec_test::compare_decimal;
using neldec_test::decodable_values;
using neldec_test::exact_text;

// Its order also numbers the rows of Results below, so row m belongs to all_modes[m].
constexpr std::array all_modes = {Rounding::nearest, Rounding::down, Rounding::up, Rounding::toward_zero};

std::string hex(const Encoding& e) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%02X %02X %02X", e.control, e.high, e.low);
    return text.data();
}

// to_chars without a precision writes the fewest digits that read back as the same float, which
// may lie to either side of the float's exact value. The 64 characters are ample for a float, so
// the error code is not looked at.
std::string shortest_text(float value) {
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return {buffer.data(), end};
}

// Gives back the value alone and does not tell whether the bytes were valid; callers pass an
// encoding that encode() reported as ok, or check validity by the control byte themselves.
float decoded(const Encoding& e) {
    return neldec::decode_three_byte_value(e.control, e.high, e.low).value;
}

// Texts beside an exact decimal text, by far less than one part in 10^60:
// more digits make the magnitude a hair larger, or a hair smaller when the
// last digit is lowered first (exact texts end in a digit other than 0).
std::string with_digits_appended(const std::string& text, const std::string& digits) {
    // The text must have an exponent: without an 'e', the last substr would throw. The digits go
    // just before it, after a point if there was none, so "45e-3" with "01" becomes "45.01e-3".
    const std::size_t e = text.find('e');
    const bool has_point = text.find('.') != std::string::npos;
    return text.substr(0, e) + (has_point ? "" : ".") + digits + text.substr(e);
}

std::string hair_farther_from_zero(const std::string& text) {
    // "45e-3" becomes 45, a point, 64 zeros, a 1 and e-3: farther from zero for either sign, since
    // only the digits grow.
    return with_digits_appended(text, std::string(64, '0') + '1');
}

std::string hair_nearer_zero(std::string text) {
    // The digit before the 'e' is lowered and nines follow, so "45e-3" becomes 44, a point, 64
    // nines and e-3. A last digit of 0 would turn into a character that is no digit, which is why
    // this is for exact texts alone.
    const std::size_t e = text.find('e');
    text[e - 1] = static_cast<char>(text[e - 1] - 1);
    return with_digits_appended(text, std::string(64, '9'));
}

std::string hair_above(const std::string& exact) {
    // Zero has no digit to lower and no sign to tell a direction, so a tiny number stands in:
    // 1e-200 is far below 1e-16, the smallest decodable magnitude.
    if (exact.starts_with("0")) {
        return "1e-200";
    }
    // For a negative number, above means nearer zero, so the two helpers change places.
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
    // The three directed modes ignore side, so a caller that has one of them may pass any side.
    // negative says that the whole interval lies at or below zero; it matters only to toward_zero,
    // which then goes up.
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
    // A number exactly at the midpoint goes to the neighbour of smaller magnitude: between -2 and
    // -1 it would be -1, between 1 and 2 it would be 1.
    if (side == 0) {
        return std::fabs(below) < std::fabs(above) ? below : above;
    }
    return side < 0 ? below : above;
}

// Checks the value and then that the encoding decodes to that same value, so an answer with the
// right value but wrong bytes fails too. The ASSERT leaves this helper alone, not the test that
// called it, so callers that want to stop must ask HasFailure.
void expect_value(const std::string& text, Rounding mode, float value) {
    const neldec::EncodeResult r = neldec::encode(text, mode);
    ASSERT_EQ(r.status, EncodeStatus::ok) << text << " mode " << static_cast<int>(mode);
    EXPECT_EQ(r.value, value) << text << " mode " << static_cast<int>(mode);
    EXPECT_EQ(decoded(r.encoding), r.value) << text << " encodes as " << hex(r.encoding);
}

// Neighbours in the value set: around zero, around both ends, and a sample
// through the middle.
std::vector<std::size_t> sample_indices() {
    const std::size_t size = decodable_values().size();
    // The index of 0 itself, which is in the list, so the first value not less than it is zero.
    const auto zero = static_cast<std::size_t>(
        std::lower_bound(decodable_values().begin(), decodable_values().end(), 0.0F) - decodable_values().begin());
    std::vector<std::size_t> at;
    // Each index i stands for the pair i and i + 1, so the highest one allowed is size - 2. The
    // third push runs from 750 before zero to 749 after it, which takes in the pairs on both sides
    // of the change of sign.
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
        // A pair that ends at zero counts as negative, so that toward_zero gives 0 for a number
        // between -1e-16 and 0.
        const bool negative = above <= 0;
        // The sum is taken in double, since in float it would itself be rounded and the text would
        // no longer be the midpoint.
        const std::string midpoint = exact_text((static_cast<double>(below) + above) / 2);
        for (const Rounding mode : all_modes) {
            // A number that is itself decodable must come back unchanged under all four modes. The
            // next five texts go through the interval from below to above, with the side changing
            // from -1 to 0 to 1 at the midpoint.
            expect_value(exact_text(below), mode, below);
            expect_value(hair_above(exact_text(below)), mode, expected(mode, below, above, -1, negative));
            expect_value(hair_below(midpoint), mode, expected(mode, below, above, -1, negative));
            expect_value(midpoint, mode, expected(mode, below, above, 0, negative));
            expect_value(hair_above(midpoint), mode, expected(mode, below, above, 1, negative));
            expect_value(hair_below(exact_text(above)), mode, expected(mode, below, above, 1, negative));
            // Stops at the first interval that fails, as one mistake in the encoder would
            // otherwise report thousands of lines.
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Every decodable value, written as the shortest text that reads back as
// that float, encodes back to it, canonically: under nearest always, under
// the other modes when the text lies on their side of the value.
class RoundTrip : public testing::TestWithParam<int> {};

// Each instance takes every eighth value from its own start, so the eight together cover the list
// once and can run side by side.
TEST_P(RoundTrip, ShortestTextOfEveryValue) {
    constexpr int slices = 8;
    const std::vector<float>& values = decodable_values();
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < values.size(); i += slices) {
        const float value = values[i];
        if (!checked_value(value)) {
            continue;
        }
        const std::string text = shortest_text(value);
        // The sign of the text minus the float's exact value. A short text such as "0.1" is seldom
        // exactly the float, and which side it lies on decides what the directed modes must give.
        const int side = compare_decimal(text, exact_text(value));
        if ((side < 0 && i == 0) || (side > 0 && i + 1 == values.size())) {
            continue;  // beyond an end: the Ends test
        }
        // The interval that holds the text: a text below the value lies between the previous value
        // and this one, a text above it between this one and the next. An exact text makes both
        // ends the value itself, so all modes must give it.
        const float below = side < 0 ? values[i - 1] : value;
        const float above = side > 0 ? values[i + 1] : value;
        for (const Rounding mode : all_modes) {
            const float want = mode == Rounding::nearest ? value : expected(mode, below, above, 0, value < 0);
            const neldec::EncodeResult r = neldec::encode(text, mode);
            // canonical_encoding gives an optional, and an empty one is unequal to any encoding,
            // so a value it does not know fails here too.
            if (r.status != EncodeStatus::ok || r.value != want || neldec::canonical_encoding(want) != r.encoding) {
                ADD_FAILURE() << text << " mode " << static_cast<int>(mode) << " gave " << r.value << " as "
                              << hex(r.encoding);
                return;
            }
        }
    }
}
// The range is half open, 0 to 7, and must match the constant slices in the test: a shorter one
// would leave values out without any failure.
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
    // As a decimal this lies slightly beyond the end: 32768e15 is 2^30 times 5^15, which needs 35
    // bits, and the float keeps 24 and rounds toward zero. Nearest still reaches it, while down,
    // in the list below, finds no value at or under it.
    expect_value("-32768e15", Rounding::nearest, most_negative);
    expect_value("1e30", Rounding::down, largest);
    expect_value("1e30", Rounding::toward_zero, largest);
    expect_value("-1e30", Rounding::up, most_negative);
    expect_value("-1e30", Rounding::toward_zero, most_negative);

    // Numbers past the reach of the ends, for the modes that have nothing to give. 6.5536e19 is a
    // whole gap beyond the largest value, twice what nearest allows, and the exponents of twelve
    // digits are past what a double can hold.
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
        const neldec::EncodeResult r = neldec::encode(text, mode);
        EXPECT_EQ(r.status, EncodeStatus::out_of_range) << text << " mode " << static_cast<int>(mode);
        // A refused number leaves a control byte of 0, which is not the start of a valid encoding,
        // so bytes used without looking at the status do not pass for a value.
        EXPECT_EQ(r.encoding.control, 0) << text;
    }
}

TEST(Encode, SmallNumbersRoundAsTheModeSays) {
    const float smallest = 1e-16F;
    // The second text is too small for a double, which would make it 0 and lose its sign and the
    // fact that it is not zero; up and down must still see it.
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
    // Among encodings of the same value the smallest mantissa magnitude wins: 32768 is 4F 00 01
    // and not 40 80 00, and 10 is 61 00 01 and not 40 00 0A. With the sign bit 0x80 set, the last
    // two bytes are a two's complement number, so -1 ends in FF FF; without it the same bytes are
    // 65535.
    const std::tuple<std::string, std::string> cases[] = {
        {"1", "40 00 01"},     {"0.045", "7D 00 2D"}, {"0", "40 00 00"},      {"-0", "40 00 00"},
        {"0.5", "5F 00 01"},   {"-0.5", "DF FF FF"},  {"10", "61 00 01"},     {"-1", "C0 FF FF"},
        {"65535", "40 FF FF"}, {"32768", "4F 00 01"}, {"-32768", "CF FF FF"}, {"6.5535e19", "6F FF FF"},
        {"1e-16", "70 00 01"}, {"0.1", "7F 00 01"},
    };
    for (const auto& [text, encoding] : cases) {
        const neldec::EncodeResult r = neldec::encode(text);
        ASSERT_EQ(r.status, EncodeStatus::ok) << text;
        EXPECT_EQ(hex(r.encoding), encoding) << text;
    }
}

TEST(Encode, Grammar) {
    // Whitespace, hex, infinities, NaN, separators and a number with anything after it are all
    // refused: the whole text has to be one decimal number, with at least one digit and, after an
    // 'e', at least one more.
    for (const char* text : {"",    " ",     " 1",  "1 ",    "+",    "-",        ".",   "+.",  "e5",    ".e5",
                             "1e",  "1e+",   "1e-", "0x10",  "inf",  "-inf",     "nan", "NaN", "1.2.3", "--1",
                             "+-1", "1_000", "1,5", "1e5.0", "1ee5", "\xD9\xA1", "1\n", "1f",  "0b1"}) {
        EXPECT_EQ(neldec::encode(text).status, EncodeStatus::not_a_number) << '"' << text << '"';
    }
    // A NUL inside the view is a character like any other.
    EXPECT_EQ(neldec::encode(std::string_view("1\0", 2)).status, EncodeStatus::not_a_number);
    // The deprecated 1.x name still encodes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(neldec::encode_three_byte_value("0.045", Rounding::down).encoding, (Encoding{0x7A, 0xAF, 0xC7}));
    // Default rounding and bad input through the old name.
    EXPECT_EQ(neldec::encode_three_byte_value("1x").status, EncodeStatus::not_a_number);
#pragma GCC diagnostic pop

    // The last two texts are one, written with 800 digits whose exponent brings them back: 1 and
    // 799 zeros with e-799, and a 1 in the 800th decimal place with e800. Neither the digits nor
    // the exponent alone tells the size of the number.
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
    // The last digit, 799 places after the point, decides the answer for up alone. If far digits
    // were dropped, the text would look like exactly 1 and up would give 1.0 as well.
    expect_value(long_one, Rounding::down, 1.0F);
    expect_value(long_one, Rounding::nearest, 1.0F);
    EXPECT_GT(neldec::encode(long_one, Rounding::up).value, 1.0F);
}

// Integers of every width encode exactly: those a double holds through it,
// the wider ones through their digits, never rounded twice.
TEST(Encode, Integers) {
    // Compares all three fields, so two refusals are the same only with equal statuses, and equal
    // values must also have equal bytes.
    const auto same = [](const neldec::EncodeResult& a, const neldec::EncodeResult& b) {
        return a.status == b.status && a.value == b.value && a.encoding == b.encoding;
    };
    // The text form is the measure here: it is held to the value list by the tests above, so the
    // integers need no expected values of their own.
    for (const Rounding r : neldec::roundings) {
        EXPECT_TRUE(same(neldec::encode(1, r), neldec::encode("1", r)));
        EXPECT_TRUE(same(neldec::encode(-45, r), neldec::encode("-45", r)));
        EXPECT_TRUE(same(neldec::encode(std::uint8_t{200}, r), neldec::encode("200", r)));
        EXPECT_TRUE(same(neldec::encode(short{-32768}, r), neldec::encode("-32768", r)));
        EXPECT_TRUE(same(neldec::encode(4'000'000'000U, r), neldec::encode("4000000000", r)));
        // Beyond 2^53 a double would round first: 2^60 + 1 and its kind.
        for (const std::int64_t n :
             {(std::int64_t{1} << 53) + 1, (std::int64_t{1} << 60) + 1, -(std::int64_t{1} << 62) - 3,
              std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
            EXPECT_TRUE(same(neldec::encode(n, r), neldec::encode(std::to_string(n), r))) << n;
        }
        // The largest unsigned number is past the signed range, so a path through int64 would make
        // it -1.
        const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
        EXPECT_TRUE(same(neldec::encode(top, r), neldec::encode(std::to_string(top), r)));
    }
    EXPECT_EQ(neldec::encode(1).encoding, (Encoding{0x40, 0x00, 0x01}));
}

#ifdef __SIZEOF_INT128__
// The widest integers the compiler takes: within the range, as the number's
// digits written here by hand; beyond it, the ends of the list of every
// decodable value, or out of range, as each rounding says.
TEST(Encode, WidestIntegers) {
    __extension__ typedef __int128 Wide;                   // NOLINT(modernize-use-using): __extension__ takes no alias
    __extension__ typedef unsigned __int128 UnsignedWide;  // NOLINT(modernize-use-using)
    const auto same = [](const neldec::EncodeResult& a, const neldec::EncodeResult& b) {
        return a.status == b.status && a.value == b.value && a.encoding == b.encoding;
    };
    const Wide two_to_64 = Wide{1} << 64;
    const Wide largest = static_cast<Wide>(std::numeric_limits<Wide>::max());
    // Numbers too wide for 64 bits yet within the decodable range. The last two are one unit past
    // a multiple of 10^15, a difference that a double of this size, with 53 bits, cannot hold.
    const std::vector<std::pair<Wide, std::string>> within = {
        {two_to_64 + 1, "18446744073709551617"},
        {-two_to_64 - 1, "-18446744073709551617"},
        {Wide{32767} * 1'000'000'000'000'000 + 1, "32767000000000000001"},
        {Wide{-32768} * 1'000'000'000'000'000 - 1, "-32768000000000000001"},
    };
    const float top = decodable_values().back();
    const float bottom = decodable_values().front();
    for (const Rounding r : neldec::roundings) {
        for (const auto& [number, digits] : within) {
            EXPECT_TRUE(same(neldec::encode(number, r), neldec::encode(digits, r))) << digits;
        }
        // Above the top, only the modes that go down have a value to give, the largest; below the
        // bottom, only those that go up. The others must report out_of_range with a value of 0.
        const bool up_to_top = r == Rounding::down || r == Rounding::toward_zero;
        const bool down_to_bottom = r == Rounding::up || r == Rounding::toward_zero;
        // 2^100 is about 1.3e30, well past the top of 6.5535e19, and the second is the widest the
        // type holds.
        for (const Wide above : {Wide{1} << 100, largest}) {
            const neldec::EncodeResult got = neldec::encode(above, r);
            EXPECT_EQ(got.status, up_to_top ? neldec::EncodeStatus::ok : neldec::EncodeStatus::out_of_range);
            EXPECT_EQ(got.value, up_to_top ? top : 0.0F);
        }
        // The minimum has no positive counterpart in its own type, so its magnitude cannot be had
        // by a plain negation.
        for (const Wide below : {-(Wide{1} << 100), std::numeric_limits<Wide>::min()}) {
            const neldec::EncodeResult got = neldec::encode(below, r);
            EXPECT_EQ(got.status, down_to_bottom ? neldec::EncodeStatus::ok : neldec::EncodeStatus::out_of_range);
            EXPECT_EQ(got.value, down_to_bottom ? bottom : 0.0F);
        }
        const neldec::EncodeResult widest = neldec::encode(std::numeric_limits<UnsignedWide>::max(), r);
        EXPECT_EQ(widest.status, up_to_top ? neldec::EncodeStatus::ok : neldec::EncodeStatus::out_of_range);
        EXPECT_TRUE(same(widest, neldec::encode("340282366920938463463374607431768211455", r)));
        EXPECT_TRUE(same(neldec::encode(largest, r), neldec::encode("170141183460469231731687303715884105727", r)));
        EXPECT_TRUE(same(neldec::encode(std::numeric_limits<Wide>::min(), r),
                         neldec::encode("-170141183460469231731687303715884105728", r)));
    }
}
#endif

TEST(Encode, DirectedModesBracketNearest) {
    // None of these texts is exactly a decodable float, or down and up would be equal. Even 0.045
    // is not: the float that 7D 00 2D decodes to lies slightly above it, so down gives the value
    // below, 0.044999.
    for (const char* text : {"0.045", "3.14159", "-2.71828", "1013.26", "-0.001", "123456789", "7.7e-12"}) {
        const float down = neldec::encode(text, Rounding::down).value;
        const float nearest = neldec::encode(text, Rounding::nearest).value;
        const float up = neldec::encode(text, Rounding::up).value;
        EXPECT_LT(down, up) << text;
        EXPECT_TRUE(nearest == down || nearest == up) << text;
        // The first value greater than down must be up, which shows that no decodable value was
        // passed over between the two.
        const auto at = std::upper_bound(decodable_values().begin(), decodable_values().end(), down);
        ASSERT_NE(at, decodable_values().end());
        EXPECT_EQ(*at, up) << text << ": down and up are not neighbours";
    }
}

// Every encoding, grouped by the value it decodes to: encodings_of lists
// each group whole, in canonical order, and nothing else.
TEST(EncodingsOf, EveryValidEncoding) {
    // key puts a group in canonical order when sorted: the magnitude of the mantissa is shifted
    // above the control byte, so a smaller mantissa comes first and equal ones go by control byte.
    // Both together fit in 24 bits.
    struct Entry {
        float value;
        std::uint32_t key;  // |mantissa|, then control byte
        Encoding encoding;
    };
    std::vector<Entry> entries;
    // Half of the control bytes have the bit 0x40, 128 in all, each with 65536 words. Reserving
    // for them avoids copying millions of entries as the list grows.
    entries.reserve(128 << 16);
    for (unsigned control = 0x40; control <= 0xFF; ++control) {
        // The test of 0x40 is in the loop's condition, so a control byte without it, 80 to BF,
        // gives no entries.
        for (unsigned word = 0; (control & 0x40) != 0 && word <= 0xFFFF; ++word) {
            const Encoding e{static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(word >> 8),
                             static_cast<std::uint8_t>(word & 0xFF)};
            // The word is signed only when the control byte has 0x80: FFFF is then -1, and
            // otherwise 65535.
            const int mantissa =
                (control & 0x80) != 0 && word >= 0x8000 ? static_cast<int>(word) - 0x10000 : static_cast<int>(word);
            const float value = decoded(e);
            if (checked_value(value)) {
                entries.push_back({value, static_cast<std::uint32_t>(std::abs(mantissa)) << 8 | control, e});
            }
        }
    }
    // Equal values become neighbours, so each group below is one unbroken run. Zeros of either
    // sign compare equal and fall into one group.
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
        // Compared as a whole: the count shows that nothing is missing or extra, and the order of
        // the bytes that the first listed is the canonical one.
        const std::size_t count = neldec::encodings_of(entries[begin].value, out);
        bool same = count == end - begin;
        for (std::size_t i = 0; same && i < count; ++i) {
            same = out[i] == entries[begin + i].encoding;
        }
        if (!same) {
            ADD_FAILURE() << "encodings of " << exact_text(entries[begin].value) << ": " << count << " listed, "
                          << end - begin << " exist, first " << hex(out[0]) << " vs " << hex(entries[begin].encoding);
            return;
        }
        begin = end;
    }
    // Ties the groups to the value list: a value there that no encoding gives, or one that is
    // missing from it, makes the counts differ. The same filter is used on both sides, so a
    // sampled build still agrees.
    EXPECT_EQ(groups, std::ranges::count_if(decodable_values(), checked_value));
}

TEST(EncodingsOf, ValuesNothingDecodesTo) {
    std::array<Encoding, neldec::max_encodings> out{};
    // A float next to 1, numbers past both ends, one below the smallest magnitude, and the
    // specials: the answer is no encodings at all, not those of a value nearby.
    for (const float value : {std::nextafter(1.0F, 2.0F), 1e20F, -4e19F, 1e-17F, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(neldec::encodings_of(value, out), 0U) << value;
    }
    // Negative zero is treated as zero, which has the most encodings: a mantissa of 0 under each
    // of the 128 valid control bytes, from 40 to FF.
    EXPECT_EQ(neldec::encodings_of(-0.0F, out), neldec::max_encodings);
    EXPECT_EQ(hex(out[0]), "40 00 00");
    EXPECT_EQ(hex(out[127]), "FF 00 00");
}

}  // namespace

namespace {

// Encoding from doubles against a reference of the test's own: the sorted
// value set, and the midpoint of two neighbours as their sum, which is an
// exact double (checked with Knuth's two-sum) and compared with 2x, also
// exact.
struct Expected {
    // value is 0 unless the status is ok, as encode() itself must leave it.
    EncodeStatus status;
    float value;
};

// The error term is what rounding took from a + b, and it has to be 0 for the midpoints below to
// be exact. This holds only if the compiler keeps the operations as written: under options that
// let it regroup sums, the error would reduce to 0 and check nothing.
double exact_sum(double a, double b) {
    const double sum = a + b;
    const double b_part = sum - a;
    const double error = (a - (sum - b_part)) + (b - b_part);
    EXPECT_EQ(error, 0.0) << a << " + " << b;
    return sum;
}

// The decodable values about x: the last at or below it, the first above.
struct Neighbours {
    // At an end one side is missing: its flag is then false and its value a plain 0, which must
    // not be taken for a neighbour.
    bool has_below;
    bool has_above;
    float below;
    float above;
};

Neighbours neighbours_of(double x) {
    const std::vector<float>& values = decodable_values();
    // Compares as doubles, since rounding x to a float first could move it onto or past a value.
    // Infinity lands at an end with one side missing. NaN compares false with everything and would
    // look like a number above the top, so callers keep it out.
    const auto at = std::upper_bound(values.begin(), values.end(), x,
                                     [](double v, float value) { return v < static_cast<double>(value); });
    const bool has_below = at != values.begin();
    const bool has_above = at != values.end();
    return {has_below, has_above, has_below ? at[-1] : 0, has_above ? *at : 0};
}

Expected reference(double x, Rounding mode, const Neighbours& around) {
    const std::vector<float>& values = decodable_values();
    if (std::isnan(x)) {
        return {EncodeStatus::not_a_number, 0};
    }
    const auto [has_below, has_above, below, above] = around;
    // A decodable x is its own answer in every mode, and from here on x lies strictly between its
    // neighbours.
    if (has_below && static_cast<double>(below) == x) {
        return {EncodeStatus::ok, below};
    }
    // Reduces the mode to a directed one: a negative number goes up, any other down, so a number
    // just below 0 gives 0.
    if (mode == Rounding::toward_zero) {
        mode = x < 0 ? Rounding::up : Rounding::down;
    }
    const auto give = [](bool has, float value) {
        return has ? Expected{EncodeStatus::ok, value} : Expected{EncodeStatus::out_of_range, 0};
    };
    if (mode == Rounding::down) {
        return give(has_below, below);
    }
    if (mode == Rounding::up) {
        return give(has_above, above);
    }
    // Beyond an end, the end's reach is half the gap to its inner neighbour:
    // as if a value lay one gap beyond it.
    const double lower = has_below ? below : 2.0 * values[0] - values[1];
    const double upper = has_above ? above : 2.0 * values.back() - values[values.size() - 2];
    // Any number of this size is far past the reach of both ends, and the answer is given before
    // doubling, which would overflow near the largest double.
    if (std::fabs(x) > 1e30) {
        return {EncodeStatus::out_of_range, 0};
    }
    const double twice = 2 * x;
    const double sum = exact_sum(lower, upper);
    if (twice < sum || (twice == sum && std::fabs(lower) < std::fabs(upper))) {
        return give(has_below, below);
    }
    return give(has_above, above);
}

// encode()'s results for numbers, a row for each of all_modes.
using Results = std::array<std::vector<neldec::EncodeResult>, all_modes.size()>;

// encode() of x under each mode against the reference; its results, which
// the kernels are then held to, are added to the rows of results.
bool encodes_as_reference(double x, Results& results) {
    // The neighbours depend on x alone, so the search through the list is done once for the four
    // modes.
    const Neighbours around = std::isnan(x) ? Neighbours{} : neighbours_of(x);
    // The modes give one or two values: each one's canonical encoding once.
    std::optional<std::pair<float, std::optional<Encoding>>> canonical;
    // Keeps the last encoding looked up. The bits are compared, not the values, so that 0 and -0,
    // which are equal as floats, are not taken for one another.
    const auto canonical_of = [&canonical](float value) {
        if (!canonical || neldec::detail::bit_cast<std::uint32_t>(canonical->first) !=
                              neldec::detail::bit_cast<std::uint32_t>(value)) {
            canonical = std::pair{value, neldec::canonical_encoding(value)};
        }
        return canonical->second;
    };
    for (std::size_t m = 0; m < all_modes.size(); ++m) {
        const Rounding mode = all_modes[m];
        const neldec::EncodeResult r = neldec::encode(x, mode);
        const Expected want = reference(x, mode, around);
        // -0 equals 0 in the comparison with the wanted value, so the sign is looked at
        // separately: a result of zero must be positive.
        const bool value_ok =
            r.status == want.status && r.value == want.value && !(r.value == 0 && std::signbit(r.value));
        // A good result must decode to its value and be the canonical choice among that value's
        // encodings; a refused one must be all zeros.
        const bool encoding_ok = r.status == EncodeStatus::ok
                                     ? decoded(r.encoding) == r.value && canonical_of(r.value) == r.encoding
                                     : r.encoding == Encoding{0, 0, 0} && r.value == 0;
        // After a failure the rows have unequal lengths, as the modes before this one have already
        // added theirs. A caller that means to pass results on to the kernels has to stop when
        // this gives false.
        if (!value_ok || !encoding_ok) {
            ADD_FAILURE() << std::hexfloat << x << " mode " << static_cast<int>(mode) << ": got status "
                          << static_cast<int>(r.status) << " value " << r.value << " (" << hex(r.encoding) << "), want "
                          << static_cast<int>(want.status) << " " << want.value;
            return false;
        }
        results[m].push_back(r);
    }
    return true;
}

// Each block kernel this machine runs, on numbers that encode() has just
// been held to the reference for, gives encode()'s encodings and statuses
// (expected, a row for each mode), from doubles and, where they are floats
// already, from floats.
template <typename Number>
bool kernels_agree_on(const std::vector<Number>& numbers, const Results& results) {
    // Both outputs are reused for each mode and kernel. The count is checked first, since a kernel
    // that stopped early would leave the previous kernel's right answers in place.
    std::vector<Encoding> encodings(numbers.size());
    std::vector<EncodeStatus> statuses(numbers.size());
    for (std::size_t m = 0; m < all_modes.size(); ++m) {
        const Rounding mode = all_modes[m];
        // Position i here is the i-th number given, so results must have been gathered in the same
        // order as numbers, without gaps.
        const std::vector<neldec::EncodeResult>& expected = results[m];
        for (const Kernel kernel : neldec::detail::encoder_kernels) {
            if (!neldec::detail::runs_here(kernel)) {
                // A kernel that this processor cannot run is passed over, so what is covered
                // depends on the machine.
                continue;
            }
            EXPECT_EQ(neldec::detail::encode_values_with(kernel, numbers, encodings, statuses, mode), numbers.size());
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                if (statuses[i] != expected[i].status || encodings[i] != expected[i].encoding) {
                    ADD_FAILURE() << neldec::detail::name_of(kernel) << ": " << std::hexfloat << numbers[i] << " mode "
                                  << static_cast<int>(mode) << ": got " << static_cast<int>(statuses[i]) << " "
                                  << hex(encodings[i]) << ", encode() gives " << static_cast<int>(expected[i].status)
                                  << " " << hex(expected[i].encoding);
                    return false;
                }
            }
        }
    }
    return true;
}

// Gives the rows in the shape that kernels_agree_on expects, for numbers that have not been
// through encodes_as_reference: encode() itself is then the measure.
template <typename Number>
Results encode_each(const std::vector<Number>& numbers) {
    Results results;
    for (std::size_t m = 0; m < all_modes.size(); ++m) {
        for (const Number x : numbers) {
            results[m].push_back(neldec::encode(x, all_modes[m]));
        }
    }
    return results;
}

bool kernels_agree(const std::vector<double>& numbers, const Results& results) {
    std::vector<float> floats;
    for (const double x : numbers) {
        // Keeps a number if turning it into a float loses nothing. NaN is unequal to itself and
        // would be dropped by that test, so it is let in by name.
        if (static_cast<double>(static_cast<float>(x)) == x || std::isnan(x)) {
            floats.push_back(static_cast<float>(x));
        }
    }
    // Leaving numbers out shifts the positions, so the floats need rows of their own. If the
    // doubles fail, the floats are not tried.
    return kernels_agree_on(numbers, results) && kernels_agree_on(floats, encode_each(floats));
}

// Every decodable value, each midpoint between neighbours, and the doubles
// one ulp either side of both.
class EncodeDouble : public testing::TestWithParam<int> {};

TEST_P(EncodeDouble, ValuesMidpointsAndTheirNeighbours) {
    const std::vector<float>& values = decodable_values();
    std::vector<double> all;
    Results results;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < values.size(); i += 8) {
        if (!checked_value(values[i])) {
            continue;
        }
        const double value = values[i];
        // The first two neighbours are one step away as doubles, the last two as floats: value is
        // a double and values[i] a float, and nextafter follows its argument's type. The float
        // steps are much longer and also reach the float kernels.
        std::vector<double> xs = {value, std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY),
                                  std::nextafter(values[i], -INFINITY), std::nextafter(values[i], INFINITY)};
        // The last value has no midpoint above it.
        if (i + 1 < values.size()) {
            const double middle = exact_sum(value, values[i + 1]) / 2;
            xs.insert(xs.end(), {middle, std::nextafter(middle, -INFINITY), std::nextafter(middle, INFINITY)});
        }
        for (const double x : xs) {
            if (!encodes_as_reference(x, results)) {
                return;
            }
        }
        // Added after all of xs have passed, in the same order as encodes_as_reference added their
        // results.
        all.insert(all.end(), xs.begin(), xs.end());
    }
    kernels_agree(all, results);
}
INSTANTIATE_TEST_SUITE_P(Slices, EncodeDouble, testing::Range(0, 8));

TEST(EncodeDouble, RandomDoublesOverTheWholeRange) {
    // A sampled build draws fewer, others each run.
    std::mt19937_64 random(neldec_test::sampled() ? neldec_test::sample_seed() : 5);
    const int count = neldec_test::sampled() ? 50'000 : 400'000;
    // From 1e-20 to 1e22, some way past the smallest magnitude, 1e-16, and the largest, 6.5535e19,
    // so that numbers too small and too large are drawn as well.
    std::uniform_real_distribution<double> exponent(-20, 22);
    std::vector<double> all;
    Results results;
    for (int i = 0; i < count; ++i) {
        // Any bit pattern, and magnitudes spread evenly in the logarithm
        // across the decodable range.
        const auto any = neldec::detail::bit_cast<double>(random());
        const double magnitude = std::pow(10.0, exponent(random));
        const double spread = (random() & 1U) != 0 ? -magnitude : magnitude;
        // The third number is the second rounded to a float, which makes sure that the float
        // kernels get numbers from the whole range: few random doubles are floats exactly.
        const std::array<double, 3> xs = {any, spread, static_cast<float>(spread)};
        for (const double x : xs) {
            if (!encodes_as_reference(x, results)) {
                return;
            }
        }
        all.insert(all.end(), xs.begin(), xs.end());
    }
    kernels_agree(all, results);
}

TEST(EncodeDouble, ZerosSubnormalsInfinitiesAndNaN) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double largest = decodable_values().back();
    const double most_negative = decodable_values().front();
    // Both zeros, the smallest doubles above and below them, the smallest float, and the largest
    // doubles. 1e-16 as a double is not quite the decodable float of that name, so the directed
    // modes have to tell them apart.
    const std::vector<double> edges = {0.0,
                                       -0.0,
                                       std::numeric_limits<double>::denorm_min(),
                                       -std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::min() / 2,
                                       std::numeric_limits<double>::min(),
                                       static_cast<double>(std::numeric_limits<float>::denorm_min()),
                                       1e-16,
                                       -1e-16,
                                       std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::max()};
    Results results;
    for (const double x : edges) {
        // The answer is not needed: results go no further than this loop, and the kernels get rows
        // of their own below.
        encodes_as_reference(x, results);
    }
    // Each also among numbers of every kind, in every place of a kernel's
    // step.
    std::vector<double> mixed;
    for (std::size_t i = 0; i < 16; ++i) {
        for (const double x : edges) {
            // From 0 to 15 ordinary numbers go before each edge, which moves it and the specials
            // after it along the block from one round to the next.
            mixed.insert(mixed.end(), i, 1.5);
            mixed.insert(mixed.end(), {x, inf, -inf, std::numeric_limits<double>::quiet_NaN(), -0.045, 1e19});
        }
    }
    kernels_agree(mixed, encode_each(mixed));
    // Infinity is handled as a number past the end: the modes that go back toward the range give
    // the end value, the others out_of_range. NaN is not_a_number under any mode, whatever its
    // sign or kind.
    const std::tuple<double, Rounding, EncodeStatus, double> cases[] = {
        {inf, Rounding::nearest, EncodeStatus::out_of_range, 0},
        {inf, Rounding::up, EncodeStatus::out_of_range, 0},
        {inf, Rounding::down, EncodeStatus::ok, largest},
        {inf, Rounding::toward_zero, EncodeStatus::ok, largest},
        {-inf, Rounding::nearest, EncodeStatus::out_of_range, 0},
        {-inf, Rounding::down, EncodeStatus::out_of_range, 0},
        {-inf, Rounding::up, EncodeStatus::ok, most_negative},
        {-inf, Rounding::toward_zero, EncodeStatus::ok, most_negative},
        {-0.0, Rounding::nearest, EncodeStatus::ok, 0},
        {std::numeric_limits<double>::quiet_NaN(), Rounding::nearest, EncodeStatus::not_a_number, 0},
        {-std::numeric_limits<double>::quiet_NaN(), Rounding::toward_zero, EncodeStatus::not_a_number, 0},
        {std::numeric_limits<double>::signaling_NaN(), Rounding::down, EncodeStatus::not_a_number, 0},
    };
    for (const auto& [x, mode, status, value] : cases) {
        const neldec::EncodeResult r = neldec::encode(x, mode);
        EXPECT_EQ(r.status, status) << x << " mode " << static_cast<int>(mode);
        EXPECT_EQ(r.value, value) << x << " mode " << static_cast<int>(mode);
        EXPECT_FALSE(r.value == 0 && std::signbit(r.value)) << x << ": -0";
        if (status == EncodeStatus::ok) {
            EXPECT_EQ(decoded(r.encoding), r.value);
        } else {
            EXPECT_EQ(r.encoding, (Encoding{0, 0, 0}));
        }
    }
    // Checked for double and float, as each has its own way into encode().
    EXPECT_EQ(hex(neldec::encode(-0.0).encoding), "40 00 00");
    EXPECT_EQ(hex(neldec::encode(-0.0F).encoding), "40 00 00");
}

// The block forms give what the one-value form gives, for as many numbers
// as every span holds, through the library's choice and every kernel, and
// write nothing beyond: counts around a kernel's step, each span the
// shortest in turn.
TEST(EncodeValues, AgreeWithEncodeOneByOne) {
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> exponent(-20, 22);
    std::vector<double> doubles(10'000);
    for (double& x : doubles) {
        x = ((random() & 1U) != 0 ? -1 : 1) * std::pow(10.0, exponent(random));
    }
    // Put at 17 and 18, past the small counts, so these two are met in the long run of 9990 alone.
    doubles[17] = std::numeric_limits<double>::quiet_NaN();
    doubles[18] = std::numeric_limits<double>::infinity();
    const std::vector<float> floats(doubles.begin(), doubles.end());
    // Marks for places that must stay as they are. The control byte 1 lacks the bit 0x40 and is
    // not 0 either, so the mark is neither a valid encoding nor the zeros of a refused number.
    constexpr Encoding untouched{1, 2, 3};
    constexpr auto untouched_status = static_cast<EncodeStatus>(7);
    // shortest picks the span that is exactly count long: 0 the numbers, 1 the encodings, 2 the
    // statuses. The other two have 8 more places, so a block form that goes by any single span's
    // length writes too far or returns the wrong count.
    const auto check = [&](const auto& numbers, std::size_t count, std::size_t shortest, const auto& encode_block) {
        const std::size_t longer = count + 8;
        std::vector<Encoding> encodings(longer, untouched);
        std::vector<EncodeStatus> statuses(longer, untouched_status);
        const std::span number_span(numbers.data(), shortest == 0 ? count : longer);
        const std::span encoding_span(encodings.data(), shortest == 1 ? count : longer);
        const std::span status_span(statuses.data(), shortest == 2 ? count : longer);
        for (const Rounding mode : all_modes) {
            ASSERT_EQ(encode_block(number_span, encoding_span, status_span, mode), count);
            for (std::size_t i = 0; i < longer; ++i) {
                // The places past count are looked at after every mode, so a write there is caught
                // under the mode that made it.
                if (i < count) {
                    const neldec::EncodeResult r = neldec::encode(numbers[i], mode);
                    ASSERT_EQ(statuses[i], r.status) << i;
                    ASSERT_EQ(encodings[i], r.encoding) << i;
                } else {
                    ASSERT_EQ(statuses[i], untouched_status) << "status " << i << " written";
                    ASSERT_EQ(encodings[i], untouched) << "encoding " << i << " written";
                }
            }
        }
    };
    // Counts just below, at and above 8 and 16 make a kernel finish with different numbers left
    // over. The largest, 9990, with the 8 extra places is 9998 and still within the 10000 numbers.
    for (const std::size_t count : {0U, 1U, 7U, 8U, 9U, 10U, 11U, 15U, 16U, 17U, 9'990U}) {
        for (std::size_t shortest = 0; shortest < 3; ++shortest) {
            SCOPED_TRACE(testing::Message() << count << " numbers, span " << shortest << " the shortest");
            // Wrapped in a lambda so that check can call the public function, which picks its
            // kernel itself, in the same way as a named kernel.
            const auto chosen = [](auto n, auto e, auto s, Rounding mode) {
                return neldec::encode_values(n, e, s, mode);
            };
            check(doubles, count, shortest, chosen);
            check(floats, count, shortest, chosen);
            for (const Kernel kernel : neldec::detail::encoder_kernels) {
                if (neldec::detail::runs_here(kernel)) {
                    SCOPED_TRACE(neldec::detail::name_of(kernel));
                    const auto named = [kernel](auto n, auto e, auto s, Rounding mode) {
                        return neldec::detail::encode_values_with(kernel, n, e, s, mode);
                    };
                    check(doubles, count, shortest, named);
                    check(floats, count, shortest, named);
                }
            }
        }
    }
}

// Where the prefix encoder stops, and what it gives.
TEST(EncodeFromChars, LongestPrefixThatIsANumber) {
    // An exponent of 30 digits, too large for any built-in integer, so reading it must not
    // overflow.
    const std::string huge = "1e" + std::string(30, '9');
    // Each case gives the text, how many characters are taken, the error and the value. An 'e'
    // without digits after it is left unread, so "1e+" stops after the 1. A number out of range is
    // still read to its end, as "1e30" shows with 4, while a text that is no number takes nothing.
    const std::tuple<std::string, std::size_t, std::errc, float> cases[] = {
        {"0.045;", 5, std::errc{}, 0.045F},
        {"0.045", 5, std::errc{}, 0.045F},
        {"1e", 1, std::errc{}, 1.0F},
        {"1e+", 1, std::errc{}, 1.0F},
        {"1e-x", 1, std::errc{}, 1.0F},
        {"1E2,", 3, std::errc{}, 100.0F},
        {"-", 0, std::errc::invalid_argument, 0.0F},
        {"+", 0, std::errc::invalid_argument, 0.0F},
        {".", 0, std::errc::invalid_argument, 0.0F},
        {"", 0, std::errc::invalid_argument, 0.0F},
        {"+.5e3x", 5, std::errc{}, 500.0F},
        {"-.5.5", 3, std::errc{}, -0.5F},
        {"5.", 2, std::errc{}, 5.0F},
        {"0x10", 1, std::errc{}, 0.0F},
        {" 1", 0, std::errc::invalid_argument, 0.0F},
        {"inf", 0, std::errc::invalid_argument, 0.0F},
        {"nan", 0, std::errc::invalid_argument, 0.0F},
        {"-0e5 ", 4, std::errc{}, 0.0F},
        {"1e30", 4, std::errc::result_out_of_range, 0.0F},
        {huge + "x", huge.size(), std::errc::result_out_of_range, 0.0F},
        {"-" + huge, huge.size() + 1, std::errc::result_out_of_range, 0.0F},
        {"1e-" + std::string(30, '9') + "e", huge.size() + 1, std::errc{}, 0.0F},
    };
    for (const auto& [text, end, ec, value] : cases) {
        const neldec::EncodeCharsResult r = neldec::encode_from_chars(text.data(), text.data() + text.size());
        // The end is compared for failures too, as a caller goes on reading from there.
        EXPECT_EQ(r.ptr - text.data(), static_cast<std::ptrdiff_t>(end)) << '"' << text << '"';
        EXPECT_EQ(r.ec, ec) << '"' << text << '"';
        EXPECT_EQ(r.result.value, value) << '"' << text << '"';
        if (ec == std::errc{}) {
            // The prefix alone encodes the same way.
            const neldec::EncodeResult whole = neldec::encode(std::string_view(text).substr(0, end));
            EXPECT_EQ(whole.status, EncodeStatus::ok) << '"' << text << '"';
            EXPECT_EQ(whole.encoding, r.result.encoding) << '"' << text << '"';
        } else {
            // Both ways of reporting have to agree: an error in ec goes with a status that is not
            // ok.
            EXPECT_NE(r.result.status, EncodeStatus::ok) << '"' << text << '"';
        }
    }
}

// The fast path (a correctly rounded double, wide integers) against the
// slow one (digit by digit), on texts at and beside every kind of deciding
// point and on typical setpoints.
TEST(Encode, FastPathAgreesWithDigits) {
    const std::vector<float>& values = decodable_values();
    std::vector<std::string> texts;
    // A sampled build takes every fifth of these values, from where its seed says.
    const std::size_t stride = neldec_test::sampled() ? 5 * 97 : 97;
    // The start is below the stride, so over different seeds each value, apart from the last, can
    // be the first one taken.
    const std::size_t first =
        neldec_test::sampled() ? static_cast<std::size_t>(neldec_test::sample_seed() % stride) : 0;
    for (std::size_t i = first; i + 1 < values.size(); i += stride) {
        const std::string midpoint = exact_text((static_cast<double>(values[i]) + values[i + 1]) / 2);
        // For each value, the texts where the two paths are most likely to differ: exactly on a
        // value, at the shortest text beside it, on the midpoint, and a hair to either side of it,
        // where a double can no longer tell the difference.
        texts.insert(texts.end(), {exact_text(values[i]), shortest_text(values[i]), midpoint, hair_above(midpoint),
                                   hair_below(midpoint)});
    }
    std::mt19937_64 random(3);
    for (int i = 0; i < 20'000; ++i) {
        std::array<char, 64> text{};
        // One to eight digits and magnitudes from 1e-6 to just under 1e6, in steps of a hundredth
        // of a power of ten; %g writes some of them with an exponent and some without.
        const int digits = static_cast<int>(random() % 8) + 1;
        std::snprintf(text.data(), text.size(), "%.*g", digits,
                      std::pow(10.0, static_cast<double>(random() % 1200) / 100.0 - 6.0));
        texts.emplace_back(text.data());
    }
    for (const std::string& text : texts) {
        for (const Rounding mode : all_modes) {
            const neldec::EncodeResult fast = neldec::encode(text, mode);
            // Called directly, as encode() would choose the fast path for many of these texts and
            // the comparison would be with itself.
            const neldec::EncodeResult slow = neldec::detail::encode_by_digits(text, mode);
            if (fast.status != slow.status || fast.value != slow.value || !(fast.encoding == slow.encoding)) {
                ADD_FAILURE() << text << " mode " << static_cast<int>(mode) << ": " << fast.value << " vs "
                              << slow.value;
                return;
            }
        }
    }
}

}  // namespace
