#include <neldec/three_byte_value.hpp>

#include "block_decoder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace {

using neldec::decode_three_byte_value;
using neldec::DecodeResult;

__extension__ using u128 = unsigned __int128;

std::uint32_t bits_of(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The float nearest to num / den (both positive), ties to even, found with
// integer arithmetic alone, as IEEE 754 bits.
std::uint32_t nearest_float_bits(u128 num, u128 den) {
    constexpr u128 hidden_bit = u128{1} << 23;
    int shift = 0;  // the result is q * 2^-shift with q in [2^23, 2^24)
    auto quotient = [&](u128& remainder, u128& divisor) {
        const u128 n = shift >= 0 ? num << shift : num;
        divisor = shift >= 0 ? den : den << -shift;
        remainder = n % divisor;
        return n / divisor;
    };
    u128 remainder = 0;
    u128 divisor = 0;
    u128 q = quotient(remainder, divisor);
    while (q >= 2 * hidden_bit) {
        --shift;
        q = quotient(remainder, divisor);
    }
    while (q < hidden_bit) {
        ++shift;
        q = quotient(remainder, divisor);
    }
    if (2 * remainder > divisor || (2 * remainder == divisor && (q & 1) != 0)) {
        ++q;
        if (q == 2 * hidden_bit) {
            q = hidden_bit;
            --shift;
        }
    }
    const int biased_exponent = 127 + 23 - shift;
    EXPECT_TRUE(biased_exponent >= 1 && biased_exponent <= 254) << "outside the normal range";
    return static_cast<std::uint32_t>(biased_exponent) << 23 | static_cast<std::uint32_t>(q - hidden_bit);
}

u128 power(unsigned base, int exponent) {
    u128 result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

// mantissa * base^exponent, exactly, correctly rounded to float.
std::uint32_t reference_bits(int mantissa, unsigned base, int exponent) {
    if (mantissa == 0) {
        return 0;
    }
    const std::uint32_t sign = mantissa < 0 ? 0x8000'0000U : 0;
    const u128 magnitude = static_cast<unsigned>(mantissa < 0 ? -mantissa : mantissa);
    const std::uint32_t bits = exponent >= 0 ? nearest_float_bits(magnitude * power(base, exponent), 1)
                                             : nearest_float_bits(magnitude, power(base, -exponent));
    return sign | bits;
}

struct DecodeCase {
    std::uint16_t control;
    std::uint16_t high;
    std::uint16_t low;
    bool valid;
    float value;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << std::hex << std::uppercase << c.control << ' ' << c.high << ' ' << c.low;
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheRoundedValue) {
    const DecodeCase& c = GetParam();
    const DecodeResult result = decode_three_byte_value(c.control, c.high, c.low);
    ASSERT_EQ(result.valid, c.valid);
    if (c.valid) {
        EXPECT_EQ(bits_of(result.value), bits_of(c.value)) << result.value << " != " << c.value;
    }
}

// Float literals are rounded to nearest by the compiler, an independent
// source for the decimal cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    testing::Values(DecodeCase{0x40, 0x00, 0x01, true, 1.0F}, DecodeCase{0x60, 0x00, 0x0A, true, 10.0F},
                    DecodeCase{0x7F, 0x00, 0x01, true, 0.1F}, DecodeCase{0x7D, 0x00, 0x05, true, 0.005F},
                    DecodeCase{0x7D, 0x00, 0x2D, true, 0.045F}, DecodeCase{0xC0, 0xFF, 0xFF, true, -1.0F},
                    DecodeCase{0x40, 0xFF, 0xFF, true, 65535.0F}, DecodeCase{0xDF, 0xFF, 0xFF, true, -0.5F},
                    DecodeCase{0xE0, 0x80, 0x00, true, -32768.0F}, DecodeCase{0x4F, 0x00, 0x01, true, 32768.0F},
                    DecodeCase{0x50, 0x00, 0x01, true, 1.0F / 65536.0F}, DecodeCase{0x6F, 0xFF, 0xFF, true, 65535e15F},
                    DecodeCase{0xEF, 0x80, 0x00, true, -32768e15F}, DecodeCase{0x70, 0x00, 0x01, true, 1e-16F},
                    DecodeCase{0xF0, 0xFF, 0xFF, true, -1e-16F}, DecodeCase{0x5D, 0x00, 0x01, true, 0.125F},
                    DecodeCase{0x5D, 0x00, 0x03, true, 0.375F}, DecodeCase{0x140, 0x00, 0x01, true, 1.0F},
                    DecodeCase{0xFF40, 0x00, 0x01, true, 1.0F}, DecodeCase{0x40, 0x01, 0x1FF, true, 767.0F},
                    DecodeCase{0x40, 0x1FF, 0x01, true, 65281.0F}, DecodeCase{0x40, 0xFF, 0x101, true, 1.0F},
                    DecodeCase{0x40, 0x00, 0x00, true, 0.0F}, DecodeCase{0xC0, 0x00, 0x00, true, 0.0F},
                    DecodeCase{0x30, 0x00, 0x01, false, 0.0F}, DecodeCase{0xBF, 0xFF, 0xFF, false, 0.0F},
                    DecodeCase{0x00, 0x00, 0x00, false, 0.0F}, DecodeCase{0x4000, 0x00, 0x01, false, 0.0F}));

// decode() in constant expressions: the compiler's own arithmetic, with
// no library function to call.
static_assert(neldec::decode({0x40, 0x00, 0x01}).valid && neldec::decode({0x40, 0x00, 0x01}).value == 1.0F);
static_assert(neldec::decode({0x7D, 0x00, 0x2D}).value == 0.045F);
static_assert(neldec::decode({0xDF, 0xFF, 0xFF}).value == -0.5F);
static_assert(neldec::decode({0x6F, 0xFF, 0xFF}).value == 65535e15F);
static_assert(neldec::decode({0xF0, 0xFF, 0xFF}).value == -1e-16F);
static_assert(!neldec::decode({0xBF, 0xFF, 0xFF}).valid && neldec::decode({0xBF, 0xFF, 0xFF}).value == 0.0F);

// Every control byte with every mantissa word, bit for bit against exact
// integer arithmetic: the byte form, and the argument form built on it.
TEST(Decode, EveryControlByteAndMantissaWord) {
    int mismatches = 0;
    for (unsigned control = 0; control <= 0xFF; ++control) {
        const bool valid = (control & 0x40) != 0;
        const bool is_signed = (control & 0x80) != 0;
        const unsigned base = (control & 0x20) != 0 ? 10 : 2;
        const int exponent = static_cast<int>(control & 0x1F) - ((control & 0x10) != 0 ? 32 : 0);
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            const auto high = static_cast<std::uint8_t>(word >> 8);
            const auto low = static_cast<std::uint8_t>(word & 0xFF);
            const DecodeResult result = neldec::decode({static_cast<std::uint8_t>(control), high, low});
            const DecodeResult argument = decode_three_byte_value(static_cast<std::uint16_t>(control), high, low);
            if (result.valid != valid || argument.valid != valid) {
                ADD_FAILURE() << "control " << control << ": valid is " << result.valid << " and " << argument.valid;
                return;
            }
            if (!valid) {
                // The documented invalid result: +0, not merely a zero.
                if (bits_of(result.value) != 0 || bits_of(argument.value) != 0) {
                    ADD_FAILURE() << std::hex << "control " << control << " word " << word << ": invalid value "
                                  << bits_of(result.value);
                    return;
                }
                continue;
            }
            const int mantissa =
                is_signed && word >= 0x8000 ? static_cast<int>(word) - 0x10000 : static_cast<int>(word);
            const std::uint32_t expected = reference_bits(mantissa, base, exponent);
            if ((bits_of(result.value) != expected || bits_of(argument.value) != expected) && ++mismatches <= 10) {
                ADD_FAILURE() << std::hex << "control " << control << " word " << word << ": got "
                              << bits_of(result.value) << " and " << bits_of(argument.value)
                              << ", exact rounding is " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Argument values are not bytes: the control's upper byte is ignored and the
// mantissa word is high * 256 + low modulo 0x10000, the low value added.
TEST(Decode, WideArgumentValuesReduceAsDocumented) {
    const std::uint16_t samples[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x0100,
                                     0x01FF, 0x1234, 0x7FFF, 0x8000, 0xFF00, 0xFFFF};
    for (unsigned upper = 0; upper <= 0xFF; ++upper) {
        for (const std::uint16_t control :
             {std::uint16_t{0x40}, std::uint16_t{0x7F}, std::uint16_t{0xC5}, std::uint16_t{0xEF}}) {
            const auto wide = static_cast<std::uint16_t>(upper << 8 | control);
            const DecodeResult narrow_result = decode_three_byte_value(control, 0x12, 0x34);
            const DecodeResult wide_result = decode_three_byte_value(wide, 0x12, 0x34);
            ASSERT_TRUE(wide_result.valid);
            ASSERT_EQ(bits_of(wide_result.value), bits_of(narrow_result.value)) << std::hex << wide;
        }
    }
    for (const std::uint16_t high : samples) {
        for (const std::uint16_t low : samples) {
            const unsigned word = (high * 256U + low) % 0x10000U;
            const DecodeResult result = decode_three_byte_value(0x40, high, low);
            ASSERT_TRUE(result.valid);
            EXPECT_EQ(result.value, static_cast<float>(word)) << std::hex << high << ' ' << low;
        }
    }
}

// The block decoder against the one-value decoder, record by record, for
// every control byte and mantissa word: the fast loop this machine takes,
// and the portable one.
TEST(DecodeBlock, EqualsTheOneValueDecoderOnEveryRecord) {
    std::vector<std::uint8_t> records(3 << 16);
    std::vector<DecodeResult> results(1 << 16);
    std::vector<DecodeResult> portable(1 << 16);
    for (unsigned control = 0; control <= 0xFF; ++control) {
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            records[3 * word] = static_cast<std::uint8_t>(control);
            records[3 * word + 1] = static_cast<std::uint8_t>(word >> 8);
            records[3 * word + 2] = static_cast<std::uint8_t>(word & 0xFF);
        }
        ASSERT_EQ(neldec::decode_three_byte_values(records, results), results.size());
        neldec::detail::decode_records_portably(records.data(), portable.data(), portable.size());
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            const DecodeResult one =
                decode_three_byte_value(static_cast<std::uint16_t>(control), static_cast<std::uint16_t>(word >> 8),
                                        static_cast<std::uint16_t>(word & 0xFF));
            for (const DecodeResult& block : {results[word], portable[word]}) {
                if (block.valid != one.valid || bits_of(block.value) != bits_of(one.value)) {
                    FAIL() << std::hex << "control " << control << " word " << word << ": " << block.value
                           << " != " << one.value;
                }
            }
        }
    }
}

// It decodes min(records / 3, results) records and touches nothing beyond.
TEST(DecodeBlock, CountsWholeRecordsThatFit) {
    const std::uint8_t bytes[] = {0x40, 0x00, 0x01, 0x30, 0x00, 0x01, 0x7D, 0x00, 0x2D, 0x60, 0x00};
    const DecodeResult untouched{true, -7.0F};
    struct Case {
        std::size_t record_bytes;
        std::size_t result_slots;
        std::size_t decoded;
    };
    for (const Case c :
         {Case{11, 8, 3}, Case{9, 8, 3}, Case{8, 8, 2}, Case{9, 2, 2}, Case{2, 8, 0}, Case{0, 8, 0}, Case{9, 0, 0}}) {
        std::array<DecodeResult, 8> results{};
        results.fill(untouched);
        const std::size_t count = neldec::decode_three_byte_values(std::span(bytes, c.record_bytes),
                                                                   std::span(results.data(), c.result_slots));
        EXPECT_EQ(count, c.decoded) << c.record_bytes << " bytes, " << c.result_slots << " slots";
        for (std::size_t i = count; i < results.size(); ++i) {
            EXPECT_EQ(results[i].value, untouched.value) << "slot " << i << " written";
        }
        if (count == 3) {
            EXPECT_TRUE(results[0].valid && results[0].value == 1.0F);
            EXPECT_TRUE(!results[1].valid && results[1].value == 0.0F);
            EXPECT_TRUE(results[2].valid && results[2].value == 0.045F);
        }
    }
}

}  // namespace
