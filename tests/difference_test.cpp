// write_difference against the tests' own decimal subtraction.
#include <neldec/three_byte_encoding.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "decodable_values.hpp"

namespace {

using neldec_test::compare_decimal;
using neldec_test::exact_text;
using neldec_test::subtract_decimal;

struct Written {
    std::errc ec;
    bool exact;
    std::string text;
};

// Calls write_difference with a buffer of exactly room characters and cuts the text at the
// returned pointer, as no terminator is counted on. On an error the text is left empty.
Written difference(float value, const std::string& number, std::size_t room) {
    std::string buffer(room, '?');
    const neldec::DifferenceResult r = neldec::write_difference(buffer.data(), buffer.data() + room, value, number);
    if (r.ec != std::errc{}) {
        // A lack of room must leave the pointer at the end of the buffer, and other errors at its
        // start.
        EXPECT_EQ(r.ptr, r.ec == std::errc::value_too_large ? buffer.data() + room : buffer.data());
        return {r.ec, r.exact, ""};
    }
    return {r.ec, r.exact, buffer.substr(0, static_cast<std::size_t>(r.ptr - buffer.data()))};
}

// Exact, plainly unless the first digit lies beyond 1e-30 or 1e+40, with
// no zeros at the end of a fraction.
void expect_exact(float value, const std::string& number, const Written& w) {
    // The number can have more than 20000 digits, so only its first 60 characters go into failure
    // messages.
    const std::string what = exact_text(value) + " - " + number.substr(0, 60);
    ASSERT_EQ(w.ec, std::errc{}) << what;
    ASSERT_TRUE(w.exact) << what << ": " << w.text;
    const std::string want = subtract_decimal(exact_text(value), number);
    // Compared by value, because the two sides lay out the same number differently, for example
    // with leading zeros or another exponent.
    EXPECT_EQ(compare_decimal(w.text, want), 0) << what << ": " << w.text.substr(0, 200);
    EXPECT_EQ(w.text == "0", want == "0") << what;
    if (w.text != "0") {
        // A nonzero difference carries an explicit sign, while subtract_decimal writes only a
        // minus.
        EXPECT_TRUE(w.text[0] == (want[0] == '-' ? '-' : '+')) << what << ": " << w.text.substr(0, 200);
    }
    const std::size_t e = w.text.find('e');
    const std::string digits = w.text.substr(0, e);
    if (digits.find('.') != std::string::npos) {
        EXPECT_NE(digits.back(), '0') << w.text;
        EXPECT_NE(digits.back(), '.') << w.text;
    }
    const std::size_t first = w.text.find_first_of("123456789");
    const bool has_point = w.text.find('.') != std::string::npos;
    // In "+0.00..." the decimals start at index 3, so first - 3 counts the zeros after the point.
    // "+0.00000000178..." has 8 of them; 30 or more should have led to an exponent.
    if (e == std::string::npos && has_point && w.text.find("0.") == 1) {
        EXPECT_LT(first - 3, 30U) << "a long run of zeros, not an exponent: " << w.text.substr(0, 200);
    }
}

// "<X": the difference lies between 0 and X, below X; ">X" above X.
// Checked as value - X against the number, which may be far too long to
// subtract.
void expect_bound(float value, const std::string& number, const Written& w) {
    const std::string what = exact_text(value) + " - " + number.substr(0, 60);
    ASSERT_EQ(w.ec, std::errc{}) << what;
    ASSERT_FALSE(w.exact) << what << ": " << w.text;
    // The shortest bound is a mark, a sign and one digit.
    ASSERT_GE(w.text.size(), 3U) << what;
    const char mark = w.text[0];
    const char sign = w.text[1];
    ASSERT_TRUE((mark == '<' || mark == '>') && (sign == '+' || sign == '-')) << what << ": " << w.text;
    // The bound keeps its sign, so it can go straight into the decimal helpers.
    const std::string bound = w.text.substr(1);
    // value - number vs 0, and value - number vs bound, both as value - x vs number.
    const int from_zero = compare_decimal(exact_text(value), number);
    const int from_bound = compare_decimal(subtract_decimal(exact_text(value), bound), number);
    EXPECT_EQ(from_zero, sign == '+' ? 1 : -1) << what << ": " << w.text;
    // value - number < bound holds exactly when value - bound < number. The mark is therefore a
    // signed comparison: for a negative difference, ">" means nearer to zero.
    EXPECT_EQ(from_bound, mark == '<' ? -1 : 1) << what << ": " << w.text;
}

std::string zeros(std::size_t count) {
    return std::string(count, '0');
}

TEST(Difference, ExactAgainstTheTestsSubtraction) {
    // The final 1 stands at decimal place 20004, so code that gives up on the tail would take this
    // number for 0.045.
    const std::string long_045 = std::string("0.045").append(zeros(20000)) + "1";
    const std::string long_digits = "3.14159265358979323846264338327950288419716939937510582097494459230781640628";
    const std::tuple<float, std::string> cases[] = {
        {0.045F, "0.045"},
        {0.045F, "0.0450000000000000000000000000000000000001"},
        {0.045F, long_045},
        {0.045F, "0.04500000178813934326171875"},
        {1.0F, std::string("1").append(zeros(500)) + "e-500"},
        {1.0F, std::string("1.").append(zeros(50)) + "1"},
        {1.0F, "1e-40"},
        {1.0F, "-1"},
        {-1.0F, "1"},
        {-0.5F, "-0.5"},
        {0.0F, "0"},
        {0.0F, "-0.0e5"},
        {-0.0F, "1e-16"},
        {1e-16F, "0"},
        {1e-16F, "1e-16"},
        {3.1415927F, long_digits},
        {-3.1415927F, std::string("-").append(long_digits)},
        {65535e15F, "1e100"},
        {65535e15F, "65535e15"},
        {65535e15F, "12345678901234567890123456789012345678901234567890"},
        {-32768e15F, std::string("-9").append(zeros(40))},
        {0.1F, std::string(".").append(zeros(29)) + "1"},
        {0.1F, std::string("0.1").append(zeros(1000))},
    };
    for (const auto& [value, number] : cases) {
        // The room grows with the number, so even the longest case has to come out exact instead
        // of as a bound.
        expect_exact(value, number, difference(value, number, number.size() + 256));
    }
    // expect_exact compares values, so these lines pin the written form itself: plain digits, a
    // bare "0", and an exponent for a first digit as far down as place 51.
    EXPECT_EQ(difference(0.045F, "0.045", 64).text, "+0.00000000178813934326171875");
    EXPECT_EQ(difference(1.0F, "1", 64).text, "0");
    EXPECT_EQ(difference(1.0F, std::string("1.").append(zeros(50)) + "1", 64).text, "-1e-51");
    EXPECT_EQ(difference(-0.5F, "-1", 64).text, "+0.5");
}

TEST(Difference, BoundsWhenTheDigitsDoNotFit) {
    const std::string long_045 = std::string("0.045").append(zeros(20000)) + "1";
    // 3000 sevens leave no run of zeros to shorten, unlike the number above.
    const std::string random_tail = std::string("0.045").append(std::string(3000, '7'));
    const std::tuple<float, std::string, std::size_t> cases[] = {
        {0.045F, long_045, 256},
        {0.045F, std::string("-").append(long_045), 256},
        {-0.045F, std::string("-").append(long_045), 256},
        {0.045F, random_tail, 256},
        {0.045F, random_tail, 40},
        {1e-16F, "1e-999999999999", 256},
        {-1e-16F, "-1e-999999999999", 256},
        {65535e15F, "1e100000", 256},
        {65535e15F, "-1e100000", 256},
        {1.0F, "0.1e-999999999999", 256},
    };
    for (const auto& [value, number, room] : cases) {
        // The number itself goes only through compare_decimal, which builds no grid, so an
        // exponent of -999999999999 is cheap here. Only the value and the bound are subtracted.
        expect_bound(value, number, difference(value, number, room));
    }
    // Exact, in few characters, though no digit grid would hold it.
    EXPECT_EQ(difference(0.0F, "1e-999999999999", 256).text, "-1e-999999999999");
    // Subtracting a negative number gives a plus sign, and 25e-999999999999 is normalised to one
    // digit before the point.
    EXPECT_EQ(difference(0.0F, "-25e-999999999999", 256).text, "+2.5e-999999999998");
    // The long number of nelfp's report: just under the value's own error.
    EXPECT_EQ(difference(0.045F, long_045, 256).text, "<+0.00000000178813934326171875");
    // The number is far too small to show, so the bound is the value 1e-16F itself, written to 20
    // significant digits.
    EXPECT_EQ(difference(1e-16F, "1e-999999999999", 256).text, "<+0.00000000000000010000000168623835264");
    // Beyond the library's count of exponents: the mark says so.
    EXPECT_EQ(difference(0.0F, "1e-99999999999999999999", 256).text, ">-1e-1000000000000000");
    // An exponent of twenty nines does not fit long long, so the tests' own arithmetic cannot read
    // it and the texts are compared literally. The difference is positive and smaller than the
    // bound, hence "<+".
    EXPECT_EQ(difference(0.0F, "-1e-99999999999999999999", 256).text, "<+1e-1000000000000000");
    EXPECT_EQ(difference(65535e15F, "1e99999999999999999999", 256).text, "<-1e+999999999999999");
    EXPECT_EQ(difference(65535e15F, "-1e99999999999999999999", 256).text, ">+1e+999999999999999");
    EXPECT_FALSE(difference(1.0F, "1e-99999999999999999999", 256).exact);
}

TEST(Difference, RoomAndErrors) {
    const std::string exact = "+0.00000000178813934326171875";
    // The text is 29 characters long and a room of 29 is enough, so no place is needed for a
    // terminator.
    EXPECT_EQ(difference(0.045F, "0.045", exact.size()).text, exact);
    // With one character less the result is an error and not a bound.
    const Written cut = difference(0.045F, "0.045", exact.size() - 1);
    EXPECT_FALSE(cut.exact);
    EXPECT_EQ(cut.ec, std::errc::value_too_large);
    EXPECT_EQ(difference(1.0F, "1", 0).ec, std::errc::value_too_large);
    EXPECT_EQ(difference(1.0F, "1", 1).text, "0");
    // An empty text, letters, an exponent without digits, a leading space, a hexadecimal prefix
    // and a second point are each refused.
    for (const char* bad : {"", "abc", "1e", " 1", "0x10", "1.2.3"}) {
        EXPECT_EQ(difference(1.0F, bad, 64).ec, std::errc::invalid_argument) << '"' << bad << '"';
    }
    // NaN and infinity have no decimal expansion to subtract from, so they are refused although
    // the number is well formed.
    EXPECT_EQ(difference(std::numeric_limits<float>::quiet_NaN(), "1", 64).ec, std::errc::invalid_argument);
    EXPECT_EQ(difference(std::numeric_limits<float>::infinity(), "1", 64).ec, std::errc::invalid_argument);
}

}  // namespace
