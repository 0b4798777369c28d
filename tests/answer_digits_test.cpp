// The digits of the answer line come from the C library's "%2.2f". This
// holds that routine, as the program is built against it, to exact decimal
// rounding (to the nearest hundredth, ties to even) for every value the
// decoder can produce.
#include <neldec/three_byte_value.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "decodable_values.hpp"

namespace {

// The decimal digits of n * 2^k: shifted while they fit 64 bits, then
// doubled digit by digit, as the largest floats' integers do not fit.
std::string decimal_times_power_of_two(std::uint64_t n, int k) {
    for (; k > 0 && (n >> 63U) == 0; --k) {
        n <<= 1U;
    }
    std::string digits = std::to_string(n);
    for (int i = 0; i < k; ++i) {
        int carry = 0;
        for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
            const int doubled = 2 * (*digit - '0') + carry;
            *digit = static_cast<char>('0' + doubled % 10);
            carry = doubled / 10;
        }
        if (carry != 0) {
            digits.insert(digits.begin(), '1');
        }
    }
    return digits;
}

// The float's exact binary value, q * 2^k, rounded to hundredths in integers.
std::string exact_two_decimals(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned biased = bits >> 23 & 0xFF;
    const std::uint32_t fraction = bits & 0x7F'FFFF;
    const std::uint64_t q = biased == 0 ? fraction : fraction | 0x80'0000U;
    const int k = (biased == 0 ? 1 : static_cast<int>(biased)) - 127 - 23;
    const std::string sign = (bits >> 31) != 0 ? "-" : "";
    if (k >= 0) {
        return sign + decimal_times_power_of_two(q, k) + ".00";
    }
    // q * 100 < 2^31, so a shift of 32 or more leaves less than half a
    // hundredth.
    std::uint64_t hundredths = 0;
    const int shift = -k;
    if (shift < 32) {
        const std::uint64_t scaled = q * 100;
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
        hundredths = scaled >> shift;
        if (remainder > half || (remainder == half && (hundredths & 1) != 0)) {
            ++hundredths;
        }
    }
    const std::string cents = std::to_string(hundredths % 100);
    return sign + std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

TEST(AnswerDigits, ReferenceItself) {
    EXPECT_EQ(exact_two_decimals(1.0F), "1.00");
    EXPECT_EQ(exact_two_decimals(0.125F), "0.12");
    EXPECT_EQ(exact_two_decimals(0.375F), "0.38");
    EXPECT_EQ(exact_two_decimals(0.005F), "0.00");
    EXPECT_EQ(exact_two_decimals(-0.001F), "-0.00");
    EXPECT_EQ(exact_two_decimals(65535e15F), "65535000790890971136.00");
}

TEST(AnswerDigits, EveryDecodedValuePrintsExactly) {
    int mismatches = 0;
    char printed[64];
    for (unsigned control = 0x40; control <= 0xFF; ++control) {
        if ((control & 0x40) == 0) {
            continue;
        }
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            if (!neldec_test::checked_encoding(control, word)) {
                continue;
            }
            const float value = neldec::decode_three_byte_value(static_cast<std::uint16_t>(control),
                                                                static_cast<std::uint16_t>(word >> 8),
                                                                static_cast<std::uint16_t>(word & 0xFF))
                                    .value;
            std::snprintf(printed, sizeof printed, "%2.2f", static_cast<double>(value));
            const std::string expected = exact_two_decimals(value);
            if (expected != printed && ++mismatches <= 10) {
                ADD_FAILURE() << std::hex << "control " << control << " word " << word << ": printed " << printed
                              << ", exact is " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
