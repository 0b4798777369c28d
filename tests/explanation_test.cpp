/*
 * Checks neldec::explain against figures written out as text and against a brute-force search of
 * the encodings. A fixed table supplies the digits, the rounding error and the neighbours' texts
 * for a few encodings, among them both ends of the range. The neighbour test passes decoded
 * candidates through consider, which builds up one Side per case and direction, and compares the
 * outcome with what explain returns. The remaining tests cover the relative error, the fields cut
 * from the control byte, and what an explanation still holds when the valid bit is clear.
 */
#include <neldec/explanation.hpp>
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace {

using neldec::Encoding;

// The table fills the members by position, and all but the first share one type, so reordering
// them would silently swap expectations. An empty below or above means that no value lies on that
// side.
struct Known {
    Encoding bytes;
    std::string_view product, exact, shortest, fixed, error, below, above, neldec_line;
};

// Figures worked out from the format: the exact product, the float nearest
// it and that float's digits. The neighbours' texts are checked against a
// search of every encoding below.
constexpr Known known[] = {
    {{0x40, 0x00, 0x01}, "1", "1", "1", "1.00", "0", "0.99998474", "1.0000305", "The answer is 1.00"},
    {{0x7D, 0x00, 0x2D},
     "0.045",
     "0.04500000178813934326171875",
     "0.045",
     "0.05",
     "+0.00000000178813934326171875",
     "0.044999",
     "0.045001",
     "The answer is 0.05"},
    {{0xFD, 0xFF, 0xFF},
     "-0.001",
     "-0.001000000047497451305389404296875",
     "-0.001",
     "-0.00",
     "-0.000000000047497451305389404296875",
     "-0.0010001",
     "-0.0009999",
     "The answer is -0.00"},
    {{0xDF, 0xFF, 0xFF}, "-0.5", "-0.5", "-0.5", "-0.50", "0", "-0.5000305", "-0.49998474", "The answer is -0.50"},
    {{0x6F, 0xFF, 0xFF},
     "65535000000000000000",
     "65535000790890971136",
     "6.5535e+19",
     "65535000790890971136.00",
     "+790890971136",
     "6.5534e+19",
     "",
     "The answer is 65535000790890971136.00"},
    {{0xEF, 0x80, 0x00},
     "-32768000000000000000",
     "-32767999573724495872",
     "-3.2768e+19",
     "-32767999573724495872.00",
     "+426275504128",
     "",
     "-3.2767e+19",
     "The answer is -32767999573724495872.00"},
};

// The nearest decodable values on each side, and their canonical encodings
// (smallest |mantissa|, then smallest control byte), by trying every
// encoding.
struct Side {
    std::optional<float> value;
    Encoding encoding{};
};

// Offers one candidate to a side. The caller must already have made sure that it lies strictly on
// that side of the target, since candidates are only compared with each other here.
void consider(Side& side, float candidate, Encoding e, bool above) {
    const auto magnitude = [](Encoding x) { return std::abs(neldec::read_mantissa(x)); };
    // An empty side takes whatever comes first. After that the smallest value above the target
    // wins, or the largest below it.
    const bool closer = !side.value || (above ? candidate < *side.value : candidate > *side.value);
    // Equal floats can differ in encoding. 40 00 02 and 41 00 01 both give 2, and the second wins
    // with mantissa 1 against 2; 40 00 01 and 60 00 01 both give 1 with equal mantissas, so the
    // smaller control byte 40 wins.
    const bool same_but_canonical = side.value && candidate == *side.value &&
                                    (magnitude(e) < magnitude(side.encoding) ||
                                     (magnitude(e) == magnitude(side.encoding) && e.control < side.encoding.control));
    if (closer || same_but_canonical) {
        side = {candidate, e};
    }
}

TEST(Explanation, HoldsEveryFactOfAValidValue) {
    for (const Known& k : known) {
        SCOPED_TRACE(testing::Message() << std::hex << int{k.bytes.control} << ' ' << int{k.bytes.high} << ' '
                                        << int{k.bytes.low});
        const neldec::Explanation x = neldec::explain(k.bytes);
        EXPECT_TRUE(x.valid);
        EXPECT_EQ(x.encoding, k.bytes);
        EXPECT_EQ(x.value, neldec::decode(k.bytes).value);
        EXPECT_EQ(x.exact_product.view(), k.product);
        EXPECT_EQ(x.exact.view(), k.exact);
        EXPECT_EQ(x.shortest.view(), k.shortest);
        EXPECT_EQ(x.fixed.view(), k.fixed);
        EXPECT_EQ(x.rounding_error.view(), k.error);
        EXPECT_EQ(x.is_exact, k.error == "0");
        EXPECT_EQ(x.below.exists, !k.below.empty());
        EXPECT_EQ(x.above.exists, !k.above.empty());
        // Where no neighbour exists its text must be empty too, as above 6F FF FF.
        EXPECT_EQ(x.below.shortest.view(), k.below);
        EXPECT_EQ(x.above.shortest.view(), k.above);
        EXPECT_EQ(x.neldec_line.view(), k.neldec_line);
        for (const neldec::FieldExplanation& field : x.fields) {
            EXPECT_TRUE(field.looked_at) << field.name;
        }
    }
}

TEST(Explanation, RelativeErrorIsTheRoundingErrorOverTheProduct) {
    // 7D 00 2D: (0.04500000178813934326171875 - 0.045) / 0.045.
    const neldec::Explanation x = neldec::explain({0x7D, 0x00, 0x2D});
    // The expected ratio is about 4e-8, so an absolute tolerance of 1e-15 still checks roughly
    // seven digits.
    EXPECT_NEAR(x.relative_error, 0.00000000178813934326171875 / 0.045, 1e-15);
    // FD FF FF: both negative, the float farther from zero, so positive.
    EXPECT_NEAR(neldec::explain({0xFD, 0xFF, 0xFF}).relative_error, 0.000000000047497451305389404296875 / 0.001, 1e-15);
    EXPECT_EQ(neldec::explain({0x40, 0x00, 0x01}).relative_error, 0.0);
    // The product is zero here; a plain division would give 0 / 0, a NaN, which compares unequal
    // to 0.
    EXPECT_EQ(neldec::explain({0x40, 0x00, 0x00}).relative_error, 0.0);
}

TEST(Explanation, NeighboursAreTheNearestValuesWithTheirCanonicalEncodings) {
    // Besides ordinary values these take in zero, the smallest positive value (70 00 01, or
    // 1e-16), and 6F FF FE and EF 80 01, whose outer neighbours are the two ends of the range.
    const Encoding cases[] = {{0x40, 0x00, 0x01}, {0x7D, 0x00, 0x2D}, {0xFD, 0xFF, 0xFF},
                              {0x40, 0x00, 0x00}, {0x70, 0x00, 0x01}, {0xDF, 0xFF, 0xFF},
                              {0x6F, 0xFF, 0xFE}, {0xEF, 0x80, 0x01}, {0x4F, 0x12, 0x34}};
    // Every valid encoding once, held against each case's value.
    constexpr std::size_t count = std::size(cases);
    std::array<float, count> values{};
    std::array<Side, count> below{};
    std::array<Side, count> above{};
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = neldec::decode(cases[i]).value;
    }
    // Bit 0x40 marks a valid control byte, so the loop runs through 40 to 7F, skips 80 to BF and
    // resumes at C0: 128 control bytes of 65536 words each, about 8.4 million encodings. One sweep
    // serves all the cases.
    for (unsigned control = neldec::control_byte::valid; control < 0x100; ++control) {
        if ((control & neldec::control_byte::valid) == 0) {
            continue;
        }
        for (unsigned word = 0; word < 0x10000; ++word) {
            const Encoding candidate{static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(word >> 8U),
                                     static_cast<std::uint8_t>(word & 0xFFU)};
            const float v = neldec::decode(candidate).value;
            for (std::size_t i = 0; i < count; ++i) {
                // An equal value takes neither branch: another encoding of the same float is not a
                // neighbour.
                if (v < values[i]) {
                    consider(below[i], v, candidate, false);
                } else if (v > values[i]) {
                    consider(above[i], v, candidate, true);
                }
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const neldec::Explanation x = neldec::explain(cases[i]);
        ASSERT_EQ(x.below.exists, below[i].value.has_value());
        ASSERT_EQ(x.above.exists, above[i].value.has_value());
        if (below[i].value) {
            EXPECT_EQ(x.below.value, *below[i].value);
            EXPECT_EQ(x.below.encoding, below[i].encoding);
        }
        if (above[i].value) {
            EXPECT_EQ(x.above.value, *above[i].value);
            EXPECT_EQ(x.above.encoding, above[i].encoding);
        }
    }
}

TEST(Explanation, FieldsReadAsTheControlByteSays) {
    const neldec::Explanation x = neldec::explain({0xFD, 0xFF, 0xFF});
    ASSERT_EQ(x.fields.size(), 4U);
    EXPECT_EQ(x.fields[0].name, "signed_mantissa");
    EXPECT_EQ(x.fields[0].meaning, "signed mantissa, -32768 to 32767");
    EXPECT_EQ(x.fields[1].name, "valid");
    EXPECT_EQ(x.fields[1].meaning, "valid: the value is decoded");
    EXPECT_EQ(x.fields[2].name, "decimal_base");
    EXPECT_EQ(x.fields[2].meaning, "base 10");
    EXPECT_EQ(x.fields[3].name, "exponent");
    // FD is 1 1 1 11101 in binary: sign, valid, base and five exponent bits. In two's complement
    // 11101 is 29 - 32 = -3.
    EXPECT_EQ(x.fields[3].bits, 0b11101U);
    EXPECT_EQ(x.fields[3].high_bit, 4);
    EXPECT_EQ(x.fields[3].low_bit, 0);
    EXPECT_EQ(x.mantissa_word, 0xFFFF);
    EXPECT_EQ(x.mantissa, -1);
    EXPECT_EQ(x.base, 10);
    EXPECT_EQ(x.exponent, -3);

    // 5F clears the sign and base bits, so the same word FFFF now reads as 65535 rather than -1,
    // and the exponent bits 11111 give 31 - 32 = -1.
    const neldec::Explanation unsigned_binary = neldec::explain({0x5F, 0xFF, 0xFF});
    EXPECT_EQ(unsigned_binary.fields[0].meaning, "unsigned mantissa, 0 to 65535");
    EXPECT_EQ(unsigned_binary.fields[2].meaning, "base 2");
    EXPECT_EQ(unsigned_binary.mantissa, 65535);
    EXPECT_EQ(unsigned_binary.exponent, -1);
}

TEST(Explanation, AnInvalidValueShowsItsFieldsAsNotLookedAt) {
    // Both control bytes lack bit 0x40. BF has all the other bits set, so no other field can make
    // up for the missing one.
    for (const Encoding e : {Encoding{0x30, 0x00, 0x01}, Encoding{0xBF, 0xFF, 0xFF}}) {
        const neldec::Explanation x = neldec::explain(e);
        EXPECT_FALSE(x.valid);
        EXPECT_EQ(x.neldec_line.view(), "Data Is Invalid!");
        EXPECT_EQ(x.fields[1].meaning, "invalid: nothing else is looked at");
        EXPECT_TRUE(x.fields[1].looked_at);
        EXPECT_EQ(x.fields[1].bits, 0U);
        for (const std::size_t i : {0U, 2U, 3U}) {
            EXPECT_FALSE(x.fields[i].looked_at) << x.fields[i].name;
        }
        EXPECT_EQ(x.mantissa, neldec::read_mantissa(e));
        EXPECT_FALSE(x.below.exists);
        EXPECT_FALSE(x.above.exists);
        EXPECT_EQ(x.exact.view(), "");
    }
    // Fields marked as not looked at still report their raw bits, here all ones, and the exponent
    // is still worked out from them.
    const neldec::Explanation x = neldec::explain({0xBF, 0xFF, 0xFF});
    EXPECT_EQ(x.fields[0].bits, 1U);
    EXPECT_EQ(x.fields[2].bits, 1U);
    EXPECT_EQ(x.fields[3].bits, 0x1FU);
    EXPECT_EQ(x.exponent, -1);
}

}  // namespace
