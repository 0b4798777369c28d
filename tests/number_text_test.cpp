// The library's texts against std::to_chars, and its exact products and
// rounding errors against decimal arithmetic of the test's own.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "decodable_values.hpp"
#include "portable_text.hpp"

namespace {

using neldec_test::decodable_values;

// Gives the shortest digits that read back as the same float, since std::to_chars is called with
// neither a format nor a precision. It writes no terminator, so the string is built from the start
// of the buffer and the returned end.
std::string to_chars_text(float value) {
    std::array<char, 64> buffer{};
    return {buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr};
}

std::string to_chars_fixed(float value, int places) {
    std::array<char, 256> buffer{};
    // Widening a float to double is exact, so the digits are still those of the float. The widest
    // use here is the largest float at 160 places: a sign, 39 digits, the point and 160 more make
    // 201 characters, within the 256.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                                   std::chars_format::fixed, places)
                         .ptr;
    return {buffer.data(), end};
}

std::string to_chars_exact(float value) {
    // The smallest subnormal, 2 to the power -149, needs 149 decimal places and no float needs
    // more, so at 160 places nothing is rounded away.
    std::string text = to_chars_fixed(value, 160);
    // With places asked for, a point is present and stops the erasing before the integer digits:
    // 100 goes from "100.000..." to "100." and then to "100", never to "1".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// The fixed text as the small build writes it, in 32-bit integers alone.
std::string small_fixed(float value) {
    std::array<char, 48> buffer{};
    return {buffer.data(), neldec::detail::write_small_fixed(buffer.data(), value)};
}

// Checks both the public texts and the integer-only ones that builds
// without a float to_chars use; returns false on the first difference.
bool texts_agree(float value) {
    const std::string fixed = to_chars_fixed(value, 2);
    if (const std::string small = small_fixed(value); small != fixed) {
        ADD_FAILURE() << "small fixed of " << std::hexfloat << value << ": " << small << ", not " << fixed;
        return false;
    }
    const std::string shortest = to_chars_text(value);
    const std::string exact = to_chars_exact(value);
    // The texts are held here, as views of them live no longer.
    const std::tuple<std::string_view, neldec::NumberText, const std::string&> cases[] = {
        {"fixed", neldec::fixed_text(value), fixed},
        {"portable fixed", neldec::detail::portable_fixed_text(value), fixed},
        {"shortest", neldec::shortest_text(value), shortest},
        {"portable shortest", neldec::detail::portable_shortest_text(value), shortest},
        {"exact", neldec::exact_text(value), exact},
        {"portable exact", neldec::detail::portable_exact_text(value), exact},
    };
    for (const auto& [what, text, want] : cases) {
        if (text.view() != want) {
            ADD_FAILURE() << what << " of " << std::hexfloat << value << ": " << text.view() << ", not " << want;
            return false;
        }
    }
    // The to_chars-shaped writer, which writes fixed texts by a way of its own.
    std::array<char, neldec::max_text_length> buffer{};
    const auto written =
        neldec::to_chars(buffer.data(), buffer.data() + buffer.size(), value, neldec::TextFormat::fixed);
    if (std::string_view(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data())) != fixed) {
        ADD_FAILURE() << "to_chars fixed of " << std::hexfloat << value << ": not " << fixed;
        return false;
    }
    return true;
}

// In slices that run side by side.
class EveryDecodableValue : public testing::TestWithParam<int> {};

TEST_P(EveryDecodableValue, TextsAgreeWithToChars) {
    const std::vector<float>& values = decodable_values();
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < values.size(); i += 8) {
        if (neldec_test::checked_value(values[i]) && !texts_agree(values[i])) {
            return;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Slices, EveryDecodableValue, testing::Range(0, 8));

// The small build's fixed text of floats the format never holds: every
// exponent and sign, the ends of each binade and a spread of significands
// between, and the ties between two hundredths.
TEST(NumberText, SmallFixedOfEveryExponent) {
    std::vector<std::uint32_t> significands = {0, 1, 2, 3, 0x3FFFFF, 0x400000, 0x400001, 0x7FFFFE, 0x7FFFFF};
    for (std::uint32_t s = 5; s < 0x800000; s += 4099) {
        significands.push_back(s);
    }
    for (std::uint32_t sign = 0; sign < 2; ++sign) {
        for (std::uint32_t biased = 0; biased < 255; ++biased) {
            for (const std::uint32_t significand : significands) {
                const auto value = std::bit_cast<float>(sign << 31U | biased << 23U | significand);
                ASSERT_EQ(small_fixed(value), to_chars_fixed(value, 2)) << std::hexfloat << value;
            }
        }
    }
    for (int eighths = -80000; eighths <= 80000; ++eighths) {
        const float value = static_cast<float>(eighths) / 8;
        ASSERT_EQ(small_fixed(value), to_chars_fixed(value, 2)) << value;
    }
}

// A dump's lines, a block at a time, for every three bytes: each valid
// record's fixed text, each invalid one the caller's line.
class EveryEncodingLines : public testing::TestWithParam<int> {};

TEST_P(EveryEncodingLines, FixedLinesAreTheTexts) {
    constexpr std::uint32_t block = 4096;
    std::vector<neldec::DecodeResult> results(block);
    std::vector<char> text(neldec::fixed_line_room * block);
    std::string want;
    for (auto first = static_cast<std::uint32_t>(GetParam()) * block; first < 1U << 24U; first += 8 * block) {
        want.clear();
        for (std::uint32_t i = 0; i < block; ++i) {
            const std::uint32_t bits = first + i;
            results[i] = neldec::decode({static_cast<std::uint8_t>(bits >> 16U), static_cast<std::uint8_t>(bits >> 8U),
                                         static_cast<std::uint8_t>(bits)});
            want += results[i].valid ? to_chars_fixed(results[i].value, 2) : "n/a";
            want += '\n';
        }
        const auto [end, ec] = neldec::fixed_lines(text.data(), text.data() + text.size(), results, "n/a");
        ASSERT_EQ(ec, std::errc{});
        const std::string_view got(text.data(), static_cast<std::size_t>(end - text.data()));
        if (got != want) {
            const std::size_t at = static_cast<std::size_t>(std::ranges::mismatch(got, want).in1 - got.begin());
            ADD_FAILURE() << "lines from " << std::hex << first << " differ at byte " << std::dec << at << ": "
                          << got.substr(at, 30) << ", not " << want.substr(at, 30);
            return;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Slices, EveryEncodingLines, testing::Range(0, 8));

// Lines of any float, and invalid lines of any length: a short one, the
// longest, none; then random records, valid or not at random, in runs of
// every length. Into the room of the most each line takes, and into less:
// whole lines, as many as fit.
TEST(NumberText, FixedLinesOfEveryKind) {
    std::vector<neldec::DecodeResult> results = {
        {true, std::numeric_limits<float>::infinity()},
        {true, -std::numeric_limits<float>::max()},
        {true, 0x1p66F},
        {false, 1.0F},
        {true, -0.0F},
        {true, std::numeric_limits<float>::denorm_min()},
        {false, 0.0F},
        {true, neldec::largest_value},
    };
    std::mt19937 random(11);
    for (int i = 0; i < 5000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        // Runs of invalid records up to 15 long, at random; then nearly all valid.
        const bool valid = i < 2500 ? (bits >> 24U) % 16 < (bits >> 28U) : (bits >> 24U) % 32 != 0;
        results.push_back(
            {valid, valid ? neldec::decode({static_cast<std::uint8_t>(0x40U | (bits >> 16U & 0xBFU)),
                                            static_cast<std::uint8_t>(bits >> 8U), static_cast<std::uint8_t>(bits)})
                                .value
                          : 0.0F});
    }
    const std::string longest(neldec::fixed_line_room - 1, 'x');
    for (const std::string_view invalid :
         {std::string_view("invalid"), std::string_view(longest), std::string_view()}) {
        std::string want;
        for (const neldec::DecodeResult r : results) {
            want += r.valid ? to_chars_fixed(r.value, 2) : std::string(invalid);
            want += '\n';
        }
        std::vector<char> text(neldec::fixed_line_room * results.size());
        for (const std::size_t room : {text.size(), want.size(), want.size() - 1, want.size() / 2, std::size_t{1}}) {
            const auto [end, ec] = neldec::fixed_lines(text.data(), text.data() + room, results, invalid);
            const std::string_view got(text.data(), static_cast<std::size_t>(end - text.data()));
            if (room >= want.size()) {
                EXPECT_EQ(ec, std::errc{}) << room;
                EXPECT_EQ(got, want) << room;
            } else {
                EXPECT_EQ(ec, std::errc::value_too_large) << room;
                EXPECT_EQ(got, want.substr(0, want.rfind('\n', room - 1) + 1)) << room;
            }
        }
    }
    // An invalid line longer than a line's room is refused, nothing written.
    const std::string too_long(neldec::fixed_line_room, 'x');
    std::vector<char> text(neldec::fixed_line_room * results.size());
    const std::to_chars_result refused = neldec::fixed_lines(text.data(), text.data() + text.size(), results, too_long);
    EXPECT_EQ(refused.ec, std::errc::invalid_argument);
    EXPECT_EQ(refused.ptr, text.data());
    // The deprecated form with no end writes the same lines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char* const end = neldec::fixed_lines(results, "invalid", text.data());
#pragma GCC diagnostic pop
    std::vector<char> bounded(text.size());
    const std::to_chars_result r =
        neldec::fixed_lines(bounded.data(), bounded.data() + bounded.size(), results, "invalid");
    EXPECT_EQ(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())),
              std::string_view(bounded.data(), static_cast<std::size_t>(r.ptr - bounded.data())));
}

// The texts serve any float, subnormals and the ends included.
TEST(NumberText, FloatsBeyondTheFormat) {
    std::vector<float> values = {std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::max(),
                                 -0.0F,
                                 9999999488.0F,
                                 0.005F,
                                 -0.004F};
    // Where the fixed texts change their way of writing.
    for (const float edge : {0x1p52F / 100, 0x1p63F / 100, 1e8F, 0x1p63F, 0x1p64F, 0x1p66F}) {
        for (const float value : {std::nextafter(edge, 0.0F), edge, std::nextafter(edge, 0x1p100F)}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    // A sampled build takes fewer, from its seed.
    std::mt19937 random(neldec_test::sampled() ? static_cast<std::uint32_t>(neldec_test::sample_seed()) : 7);
    const int count = neldec_test::sampled() ? 20'000 : 200'000;
    for (int i = 0; i < count; ++i) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (const float value : values) {
        if (!texts_agree(value)) {
            return;
        }
    }
    EXPECT_EQ(neldec::fixed_text(std::numeric_limits<float>::infinity()).view(), "inf");
    EXPECT_EQ(neldec::detail::portable_exact_text(-std::numeric_limits<float>::infinity()).view(), "-inf");
}

// Adds two signed decimal texts in plain notation, digit by digit.
std::string add_decimal(const std::string& a, const std::string& b) {
    struct Parsed {
        bool negative;
        std::string integer;
        std::string fraction;
    };
    const auto parse = [](const std::string& text) {
        Parsed p{text[0] == '-', {}, {}};
        const std::string digits = p.negative || text[0] == '+' ? text.substr(1) : text;
        const std::size_t point = digits.find('.');
        p.integer = digits.substr(0, point);
        p.fraction = point == std::string::npos ? "" : digits.substr(point + 1);
        return p;
    };
    Parsed x = parse(a);
    Parsed y = parse(b);
    const std::size_t width = std::max(x.integer.size(), y.integer.size()) + 1;
    const std::size_t places = std::max(x.fraction.size(), y.fraction.size());
    const auto digits = [&](const Parsed& p) {
        return std::string(width - p.integer.size(), '0') + p.integer + p.fraction +
               std::string(places - p.fraction.size(), '0');
    };
    std::string u = digits(x);
    std::string v = digits(y);
    bool negative = x.negative;
    if (x.negative != y.negative && u < v) {
        std::swap(u, v);
        negative = y.negative;
    }
    std::string sum(u.size(), '0');
    int carry = 0;
    for (std::size_t i = u.size(); i-- > 0;) {
        int d = (u[i] - '0') + (x.negative == y.negative ? (v[i] - '0') : -(v[i] - '0')) + carry;
        carry = d >= 10 ? 1 : (d < 0 ? -1 : 0);
        sum[i] = static_cast<char>('0' + d - 10 * carry);
    }
    std::string integer = sum.substr(0, width);
    std::string fraction = sum.substr(width);
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    const std::string magnitude = fraction.empty() ? integer : integer + "." + fraction;
    return (negative && magnitude != "0" ? "-" : "") + magnitude;
}

TEST(NumberText, ProductAndRoundingError) {
    const std::tuple<std::uint8_t, std::uint16_t, std::string, std::string> cases[] = {
        {0x7D, 0x002D, "0.045", "+0.00000000178813934326171875"},
        {0xFD, 0xFFD3, "-0.045", "-0.00000000178813934326171875"},
        {0x6F, 0xFFFF, "65535000000000000000", "+790890971136"},
        {0xEF, 0x8000, "-32768000000000000000", "+426275504128"},
        {0x40, 0x0001, "1", "0"},
        {0xDF, 0xFFFF, "-0.5", "0"},
        {0x50, 0x0003, "0.0000457763671875", "0"},
        {0x60, 0x0000, "0", "0"},
        {0x7F, 0x0001, "0.1", "+0.000000001490116119384765625"},
        {0x7D, 0x0005, "0.005", "-0.000000000111758708953857421875"},
    };
    for (const auto& [control, word, product, error] : cases) {
        EXPECT_EQ(neldec::exact_product_text(control, word).view(), product) << int{control} << ' ' << word;
        EXPECT_EQ(neldec::rounding_error_text(control, word).view(), error) << int{control} << ' ' << word;
    }
}

// The product plus the rounding error is the float's exact value, for
// every valid control byte and a spread of mantissa words.
TEST(NumberText, ProductPlusErrorIsTheStoredValue) {
    for (unsigned control = 0x40; control <= 0xFF; ++control) {
        // The loop's condition passes over control bytes without bit 0x40, which are 0x80 to 0xBF
        // here. The start depends on the control byte's low six bits, so different control bytes
        // do not all meet the same words.
        for (unsigned word = control & 0x3F; (control & 0x40) != 0 && word <= 0xFFFF; word += 97) {
            const auto c = static_cast<std::uint8_t>(control);
            const auto w = static_cast<std::uint16_t>(word);
            const float value = neldec::decode_three_byte_value(c, w >> 8, w & 0xFF).value;
            // The sum is made on the decimal texts, not in floating point, where adding would
            // round and could hide a wrong digit.
            const std::string sum = add_decimal(std::string(neldec::exact_product_text(c, w).view()),
                                                std::string(neldec::rounding_error_text(c, w).view()));
            ASSERT_EQ(sum, to_chars_exact(value)) << std::hex << control << ' ' << word;
        }
    }
}

TEST(NextDecodable, NeighboursInTheValueSet) {
    const std::vector<float>& values = decodable_values();
    // Needs the values in rising order without duplicates, as the neighbours are read from the
    // indices beside i. The stride must not land on the last index, where nothing lies above and
    // values[i + 1] would be past the end.
    for (std::size_t i = 0; i < values.size(); i += 4099) {
        const float value = values[i];
        const std::optional<float> below = neldec::next_decodable_below(value);
        const std::optional<float> above = neldec::next_decodable_above(value);
        ASSERT_EQ(below.has_value(), i > 0);
        ASSERT_TRUE(above.has_value());
        if (below) {
            ASSERT_EQ(*below, values[i - 1]) << value;
        }
        ASSERT_EQ(*above, values[i + 1]) << value;
        // From a float that is no value, the values around it.
        const float between = std::nextafter(value, *above);
        // Where two values are adjacent floats there is nothing between them, and nextafter has
        // already reached the upper one.
        if (between != *above) {
            ASSERT_EQ(neldec::next_decodable_below(between), value);
            ASSERT_EQ(neldec::next_decodable_above(between), *above);
        }
    }
    EXPECT_EQ(neldec::next_decodable_above(values.back()), std::nullopt);
    EXPECT_EQ(neldec::next_decodable_below(values.front()), std::nullopt);
    // 1e30 is above every value in the set, so it has no neighbour above, and the one below is the
    // largest value.
    EXPECT_EQ(neldec::next_decodable_above(1e30F), std::nullopt);
    EXPECT_EQ(neldec::next_decodable_below(1e30F), values.back());
    // Zero is itself a value, yet the answer must be strictly beside it: the smallest magnitude on
    // either side is 1e-16.
    EXPECT_EQ(neldec::next_decodable_above(0.0F), 1e-16F);
    EXPECT_EQ(neldec::next_decodable_below(0.0F), -1e-16F);
    EXPECT_EQ(neldec::next_decodable_below(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
}

}  // namespace

namespace {

// The longest text of every kind fits in a NumberText, and to_chars says
// value_too_large, not a cut text, for a buffer one short.
TEST(NumberText, LongestTextOfEveryKindFits) {
    constexpr float tiny = -std::numeric_limits<float>::denorm_min();
    constexpr float huge = -std::numeric_limits<float>::max();
    // The sizes can be counted out. The smallest subnormal is "-0." and 149 places, 152 in all;
    // the largest float is a sign and 39 digits, 40, and ".00" makes that 43.
    const std::tuple<neldec::NumberText, std::size_t> longest[] = {
        {neldec::exact_text(tiny), 152},
        {neldec::detail::portable_exact_text(tiny), 152},
        {neldec::exact_text(huge), 40},
        {neldec::fixed_text(huge), 43},
        {neldec::detail::portable_fixed_text(huge), 43},
        // Nine digits, the most a float needs, and a two-digit exponent.
        {neldec::shortest_text(-1.14548574e-35F), 15},
        {neldec::detail::portable_shortest_text(-1.14548574e-35F), 15},
    };
    for (const auto& [text, size] : longest) {
        EXPECT_EQ(text.size, size) << text.view();
        EXPECT_LE(text.size, neldec::max_text_length);
    }
    // Products and rounding errors of every control byte, at the mantissas
    // with the most digits and a sample of the rest.
    std::size_t product = 0;
    std::size_t error = 0;
    for (unsigned control = 0x40; control <= 0xFF; ++control) {
        // Goes by ones up to 16, then by 251. The last long step lands on 16 + 261 * 251 = 65527,
        // or 0xFFF7, and from there it goes by ones again to 0xFFFF.
        for (unsigned word = 0; (control & 0x40) != 0 && word <= 0xFFFF; word += word < 16 || word > 0xFFF0 ? 1 : 251) {
            const auto c = static_cast<std::uint8_t>(control);
            const auto w = static_cast<std::uint16_t>(word);
            product = std::max(product, neldec::exact_product_text(c, w).size);
            error = std::max(error, neldec::rounding_error_text(c, w).size);
        }
    }
    // Shows that the loops did measure something; the upper bounds alone would also hold for a
    // size of 0.
    EXPECT_GT(product, 0U);
    EXPECT_LE(product, 80U);
    EXPECT_LE(error, 80U);

    for (const neldec::TextFormat format : {neldec::TextFormat::exact, neldec::TextFormat::fixed}) {
        // Each format gets the float that makes its text longest: many places for exact, many
        // integer digits for fixed.
        const float value = format == neldec::TextFormat::exact ? tiny : huge;
        const std::size_t size = neldec::text_of(value, format).size;
        std::string buffer(size, '?');
        const auto fits = neldec::to_chars(buffer.data(), buffer.data() + size, value, format);
        EXPECT_EQ(fits.ec, std::errc{});
        EXPECT_EQ(fits.ptr, buffer.data() + size);
        // Only the end passed in is one short. As with std::to_chars, the failure is reported with
        // the pointer at that end, so a caller can't take it for a finished text.
        const auto short_by_one = neldec::to_chars(buffer.data(), buffer.data() + size - 1, value, format);
        EXPECT_EQ(short_by_one.ec, std::errc::value_too_large);
        EXPECT_EQ(short_by_one.ptr, buffer.data() + size - 1);
    }
}

}  // namespace
