/*
 * Checks the three-byte value decoder in stages, each relying on the one before. An integer-only
 * reference computes correctly rounded floats, and the one-value decoder is compared with it for
 * each control byte and mantissa word, as well as with float literals and in constant expressions.
 * The block decoders are then compared with the one-value decoder, kernel by kernel, over byte
 * orders, strides, block sizes, output lengths and buffer alignments. Most comparisons are of bit
 * patterns, so the sign of a zero counts. A kernel the machine cannot run is logged or skipped,
 * not failed.
 */
#include <neldec/three_byte_value.hpp>

#include "block_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using neldec::decode_three_byte_value;
using neldec::DecodeResult;
using neldec::detail::Kernel;

// Comparing bits tells +0 from -0, which == on floats treats as equal.
std::uint32_t bits_of(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The float nearest to num / den * 2^binary_exponent (num and den
// positive), ties to even, found with integer arithmetic alone, as IEEE 754
// bits. Every step fits 64 bits while den * 2^25 and num * den / 2^22 do.
std::uint32_t nearest_float_bits(std::uint64_t num, std::uint64_t den, int binary_exponent) {
    // Worked through for 0.1, which arrives as num 1, den 5, binary_exponent -1: shift starts at 3
    // - 1 + 23 = 25, and 2^25 / 5 = 6710886 is below 2^23, so shift becomes 26 and q is 13421772
    // with remainder 4. Twice 4 exceeds 5, so q rounds up to 13421773. The biased exponent is 127
    // + 23 - 26 - 1 = 123 and the bits are 0x3DCCCCCD.
    constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 23;
    // The result is q * 2^-shift * 2^binary_exponent with q in [2^23, 2^24):
    // from the operands' widths, q starts within a factor of two of that.
    int shift = static_cast<int>(std::bit_width(den)) - static_cast<int>(std::bit_width(num)) + 23;
    // Divides afresh from num and den at the current shift, captured by reference, so the
    // remainder stays exact after a shift change. A negative shift scales den up instead of num
    // down, which would lose low bits. The scaled divisor is handed back because rounding measures
    // the remainder against it.
    auto quotient = [&](std::uint64_t& remainder, std::uint64_t& divisor) {
        const std::uint64_t n = shift >= 0 ? num << shift : num;
        divisor = shift >= 0 ? den : den << -shift;
        remainder = n % divisor;
        return n / divisor;
    };
    std::uint64_t remainder = 0;
    std::uint64_t divisor = 0;
    std::uint64_t q = quotient(remainder, divisor);
    while (q >= 2 * hidden_bit) {
        --shift;
        q = quotient(remainder, divisor);
    }
    // One pass is enough, since the width estimate puts q at 2^22 or more. With num equal to zero
    // q would stay zero and the loop would not end, so callers must pass a positive num.
    while (q < hidden_bit) {
        ++shift;
        q = quotient(remainder, divisor);
    }
    // A remainder above half the divisor rounds up; exactly half rounds up only from an odd q. For
    // 16777217 / 1, shift is -1, q is 8388608 and the remainder 1 is half of 2: q is even, so it
    // stays and the result is 16777216.
    if (2 * remainder > divisor || (2 * remainder == divisor && (q & 1) != 0)) {
        ++q;
        // Rounding 2^24 - 1 up gives 2^24, one bit too wide. Halving that is exact, and the
        // smaller shift doubles the weight of q to make up for it.
        if (q == 2 * hidden_bit) {
            q = hidden_bit;
            --shift;
        }
    }
    // The leading bit of q weighs 2^(23 - shift) before binary_exponent is added; 127 is the
    // exponent bias of single precision.
    const int biased_exponent = 127 + 23 - shift + binary_exponent;
    // Biased exponents 0 and 255 are reserved for zeros, subnormals, infinities and NaNs, which
    // this packing does not produce. EXPECT is used because a fatal ASSERT needs a function
    // returning void.
    EXPECT_TRUE(biased_exponent >= 1 && biased_exponent <= 254) << "outside the normal range";
    // Subtracting hidden_bit removes the leading one, which the format implies, and leaves the 23
    // stored fraction bits.
    return static_cast<std::uint32_t>(biased_exponent) << 23 | static_cast<std::uint32_t>(q - hidden_bit);
}

// Exact as long as the product fits 64 bits; the largest power needed here is 5^16 = 152587890625.
// Exponent 0 gives 1, and so does base 1 with any exponent, which is how base-two values pass
// through reference_bits unscaled.
std::uint64_t power(unsigned base, int exponent) {
    std::uint64_t result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

// mantissa * base^exponent, exactly, correctly rounded to float. 10^e is
// 5^e * 2^e: the power of two goes to the float's exponent, and what is
// left, at most 65535 * 5^15 or 5^16, fits 64 bits on every machine.
std::uint32_t reference_bits(int mantissa, unsigned base, int exponent) {
    // Zero has no leading bit to normalize, so it must not reach nearest_float_bits. Returning
    // before the sign is considered makes the expected zero +0.
    if (mantissa == 0) {
        return 0;
    }
    // The sign is set aside and put back after rounding. Rounding to nearest with ties to even is
    // symmetric about zero, so rounding the magnitude gives the same result.
    const std::uint32_t sign = mantissa < 0 ? 0x8000'0000U : 0;
    const std::uint64_t magnitude = static_cast<unsigned>(mantissa < 0 ? -mantissa : mantissa);
    const unsigned odd = base == 10 ? 5 : 1;
    // A negative power of five goes into the denominator, where it is still an integer: 45 * 10^-3
    // becomes 45 / 125 * 2^-3.
    const std::uint32_t bits = exponent >= 0 ? nearest_float_bits(magnitude * power(odd, exponent), 1, exponent)
                                             : nearest_float_bits(magnitude, power(odd, -exponent), exponent);
    return sign | bits;
}

// The arguments are 16 bits wide so that cases can go beyond a byte: high 0x1FF with low 0x01
// makes 0x1FF01, which reduces to 0xFF01 = 65281. The value is compared only where valid is true.
struct DecodeCase {
    std::uint16_t control;
    std::uint16_t high;
    std::uint16_t low;
    bool valid;
    float value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << std::hex << std::uppercase << c.control << ' ' << c.high << ' ' << c.low;
}

// Instantiated with the prefix Cases, this suite is named Cases/Decode, which keeps it apart from
// the plain TEST(Decode, ...) tests below.
class Decode : public testing::TestWithParam<DecodeCase> {};

// As an example, control 0x7D has 0x40 set for valid and 0x20 for base ten; its low five bits are
// 29, meaning 29 - 32 = -3. Mantissa 0x002D then gives 45 * 10^-3 = 0.045.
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
// 0xDF is signed and base two with exponent 31 - 32 = -1, and the mantissa 0xFFFF is -1, hence -1
// * 2^-1.
static_assert(neldec::decode({0xDF, 0xFF, 0xFF}).value == -0.5F);
static_assert(neldec::decode({0x6F, 0xFF, 0xFF}).value == 65535e15F);
static_assert(neldec::decode({0xF0, 0xFF, 0xFF}).value == -1e-16F);
// Here == would accept -0 as well; the exhaustive test below compares the bits of invalid results.
static_assert(!neldec::decode({0xBF, 0xFF, 0xFF}).valid && neldec::decode({0xBF, 0xFF, 0xFF}).value == 0.0F);

// Every control byte with every mantissa word, bit for bit against exact
// integer arithmetic: the byte form, and the argument form built on it.
TEST(Decode, EveryControlByteAndMantissaWord) {
    int mismatches = 0;
    for (unsigned control = 0; control <= 0xFF; ++control) {
        // The control byte is taken apart here without the library's help: 0x40 marks a valid
        // value, 0x80 a signed mantissa, 0x20 base ten instead of two, and the low five bits are a
        // two's complement exponent from -16 to 15.
        const bool valid = (control & 0x40) != 0;
        const bool is_signed = (control & 0x80) != 0;
        const unsigned base = (control & 0x20) != 0 ? 10 : 2;
        const int exponent = static_cast<int>(control & 0x1F) - ((control & 0x10) != 0 ? 32 : 0);
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            const auto high = static_cast<std::uint8_t>(word >> 8);
            const auto low = static_cast<std::uint8_t>(word & 0xFF);
            const DecodeResult result = neldec::decode({static_cast<std::uint8_t>(control), high, low});
            const DecodeResult argument = decode_three_byte_value(static_cast<std::uint16_t>(control), high, low);
            // Validity depends on the control byte alone, so a disagreement would likely repeat
            // for many of the 65536 words; the test stops at the first.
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
            // Two's complement by hand: a signed word 0x8000 becomes -32768 and 0xFFFF becomes -1,
            // while unsigned they stay 32768 and 65535.
            const int mantissa =
                is_signed && word >= 0x8000 ? static_cast<int>(word) - 0x10000 : static_cast<int>(word);
            const std::uint32_t expected = reference_bits(mantissa, base, exponent);
            // The increment comes after the comparison, so it runs only on a mismatch. Ten
            // mismatches are printed; later ones are still counted for the final check.
            if ((bits_of(result.value) != expected || bits_of(argument.value) != expected) && ++mismatches <= 10) {
                ADD_FAILURE() << std::hex << "control " << control << " word " << word << ": got "
                              << bits_of(result.value) << " and " << bits_of(argument.value) << ", exact rounding is "
                              << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Argument values are not bytes: the control's upper byte is ignored and the
// mantissa word is high * 256 + low modulo 0x10000, the low value added.
TEST(Decode, WideArgumentValuesReduceAsDocumented) {
    // The samples sit around byte and sign boundaries and include sums that carry out of 16 bits:
    // 0xFFFF * 256 + 0xFFFF is 0x100FEFF, which reduces to 0xFEFF.
    const std::uint16_t samples[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x0100,
                                     0x01FF, 0x1234, 0x7FFF, 0x8000, 0xFF00, 0xFFFF};
    for (unsigned upper = 0; upper <= 0xFF; ++upper) {
        // These four valid controls cover both bases, signed and unsigned mantissas, and the
        // exponents 0, -1, 5 and 15.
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
            // Control 0x40 means unsigned with a scale of 1, and a float holds integers up to 2^24
            // exactly, so no rounding enters and == is enough.
            EXPECT_EQ(result.value, static_cast<float>(word)) << std::hex << high << ' ' << low;
        }
    }
}

// The value bits must agree for invalid results too, so a block decoder that leaves anything but
// +0 beside a false flag does not match.
bool same(const DecodeResult& a, const DecodeResult& b) {
    return a.valid == b.valid && bits_of(a.value) == bits_of(b.value);
}

// The kernels this machine runs, which the block tests hold each to the
// one-value decoder; the log names the others, which were not tested here.
std::vector<Kernel> kernels_here() {
    // Each call prints its notes again, so the tests fetch the list once, outside their inner
    // loops.
    std::vector<Kernel> here;
    for (const Kernel kernel : neldec::detail::every_kernel) {
        if (neldec::detail::runs_here(kernel)) {
            here.push_back(kernel);
        } else {
            std::cout << "[   NOTE   ] no " << neldec::detail::name_of(kernel) << " kernel on this machine\n";
        }
    }
    return here;
}

// The block decoders against the one-value decoder, record by record, for
// every control byte and mantissa word, both output forms: a test for each
// kernel and one for the kernel the library chooses. A kernel this build or
// machine lacks is skipped, so the run's summary names what it did not cover.
class EveryRecord : public testing::TestWithParam<std::string_view> {};

TEST_P(EveryRecord, EqualsTheOneValueDecoder) {
    const std::string_view name = GetParam();
    const auto* const kernel = std::ranges::find_if(neldec::detail::every_kernel,
                                                    [name](Kernel k) { return neldec::detail::name_of(k) == name; });
    // A name that matches no kernel selects the library's own choice. The parameter "chosen"
    // relies on this, and a misspelt kernel name would end up here too.
    const bool chosen = kernel == neldec::detail::every_kernel.end();
    // The test of chosen must come first, because the end iterator may not be dereferenced.
    if (!chosen && !neldec::detail::runs_here(*kernel)) {
        GTEST_SKIP() << "not run on all 2^24 inputs here: this build or processor lacks the " << name << " kernel";
    }
    constexpr std::size_t words = 1 << 16;
    // One block holds all 65536 mantissa words for a single control byte, 196608 bytes in all, and
    // the buffers are reused for the next control byte.
    std::vector<std::uint8_t> records(3 * words);
    std::vector<DecodeResult> results(words);
    std::vector<float> values(words);
    std::vector<std::uint8_t> flags(words);
    for (unsigned control = 0; control <= 0xFF; ++control) {
        for (unsigned word = 0; word < words; ++word) {
            records[3 * word] = static_cast<std::uint8_t>(control);
            records[3 * word + 1] = static_cast<std::uint8_t>(word >> 8);
            records[3 * word + 2] = static_cast<std::uint8_t>(word & 0xFF);
        }
        if (chosen) {
            ASSERT_EQ(neldec::decode_three_byte_values(records, results), words);
            ASSERT_EQ(neldec::decode_three_byte_values(records, values, flags), words);
        } else {
            // The empty braces ask for the default layout, which has to be control, high, low at a
            // stride of three, as the records were packed above.
            ASSERT_EQ(neldec::detail::decode_records_with(*kernel, records, {}, results), words);
            ASSERT_EQ(neldec::detail::decode_records_with(*kernel, records, {}, values, flags), words);
        }
        for (unsigned word = 0; word < words; ++word) {
            const DecodeResult one =
                neldec::decode({static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(word >> 8),
                                static_cast<std::uint8_t>(word & 0xFF)});
            // The separate arrays are folded into a DecodeResult so that one comparison serves
            // both output forms. Folding turns a flag such as 2 into false, so the check that
            // flags are only 0 or 1 is made separately.
            for (const DecodeResult& block : {results[word], DecodeResult{flags[word] == 1, values[word]}}) {
                if (!same(block, one) || flags[word] > 1) {
                    FAIL() << name << std::hex << ": control " << control << " word " << word << ": " << block.value
                           << " != " << one.value << ", flag " << int{flags[word]};
                }
            }
        }
    }
}
// The names are listed by hand: a kernel added to every_kernel is picked up by kernels_here() but
// needs an entry here to get this exhaustive test.
INSTANTIATE_TEST_SUITE_P(Kernels, EveryRecord,
                         testing::Values("portable", "avx2", "avx512", "neon", "wasm_simd", "chosen"),
                         [](const testing::TestParamInfo<std::string_view>& kernel) {
                             // The kernel's name becomes the test name's suffix, so names must be
                             // unique and made of letters, digits and underscores.
                             return std::string(kernel.param);
                         });

// Where each field of a record lies for each byte order, written out here
// rather than taken from the library.
struct OrderCase {
    // The three offsets are a permutation of 0, 1 and 2 in each case, so the fields fill a
    // record's first three bytes and any padding from a larger stride follows them.
    neldec::ByteOrder order;
    std::size_t control;
    std::size_t high;
    std::size_t low;
};
constexpr OrderCase order_cases[] = {
    {neldec::ByteOrder::control_high_low, 0, 1, 2}, {neldec::ByteOrder::control_low_high, 0, 2, 1},
    {neldec::ByteOrder::high_low_control, 2, 0, 1}, {neldec::ByteOrder::low_high_control, 2, 1, 0},
    {neldec::ByteOrder::high_control_low, 1, 0, 2}, {neldec::ByteOrder::low_control_high, 1, 2, 0},
};

// Every byte order and stride, both output forms, every kernel: blocks
// of sizes around the vector step, a last record without the rest of its
// stride, outputs shorter than the input. Each decodes min(records,
// outputs) records, each decode()'s result, and writes no slot beyond.
TEST(DecodeBlock, AnyLayoutAndSizeEqualsTheOneValueDecoder) {
    // The fixed seed makes each run use the same encodings, so a reported record number can be
    // reproduced.
    std::mt19937 random(14);
    std::vector<neldec::Encoding> encodings(1003);
    for (auto& e : encodings) {
        const auto bits = static_cast<std::uint32_t>(random());
        e = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
             static_cast<std::uint8_t>(bits >> 16)};
    }
    // Sentinels for slots that must stay unwritten; 0xEE is neither of the two flag values a
    // decoder may store.
    constexpr float untouched = -7.0F;
    constexpr std::uint8_t untouched_flag = 0xEE;
    constexpr std::size_t strides[] = {3, 4, 5, 8};
    constexpr std::size_t record_counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 1003};
    const std::vector<Kernel> kernels = kernels_here();
    for (const OrderCase& order : order_cases) {
        for (const std::size_t stride : strides) {
            const neldec::RecordLayout layout{order.order, stride};
            for (const std::size_t records : record_counts) {
                // Filler between records, which is not read.
                std::vector<std::uint8_t> bytes(records * stride, 0x5A);
                for (std::size_t i = 0; i < records; ++i) {
                    bytes[i * stride + order.control] = encodings[i].control;
                    bytes[i * stride + order.high] = encodings[i].high;
                    bytes[i * stride + order.low] = encodings[i].low;
                }
                // Drops the padding after the last record: 7 records at stride 5 take 35 bytes, or
                // 33 without it, and all 7 must still decode. The test for zero keeps the unsigned
                // subtraction from wrapping.
                const std::size_t unpadded = records == 0 ? 0 : bytes.size() - (stride - 3);
                for (const std::size_t size : {bytes.size(), unpadded}) {
                    const std::span input(bytes.data(), size);
                    // Full length, half, and one short: 7 records are tried with 7, 3 and 6 slots.
                    // The guard keeps 0 - 1 from wrapping to a huge size.
                    for (const std::size_t slots : {records, records / 2, records == 0 ? 0 : records - 1}) {
                        const std::size_t expected = std::min(records, slots);
                        SCOPED_TRACE(testing::Message()
                                     << neldec::name_of(order.order) << " stride " << stride << ", " << records
                                     << " records in " << size << " bytes, " << slots << " slots");
                        for (const Kernel kernel : kernels) {
                            // Nine extra elements past the slots catch writes beyond the end,
                            // while the spans passed to the kernel leave them out.
                            std::vector<DecodeResult> results(slots + 9, DecodeResult{true, untouched});
                            std::vector<float> values(slots + 9, untouched);
                            std::vector<std::uint8_t> flags(slots + 9, untouched_flag);
                            const std::span result_slots(results.data(), slots);
                            const std::span value_slots(values.data(), slots);
                            // The shorter output decides, whichever it is.
                            const std::span flag_slots(flags.data(), slots + (kernel == Kernel::portable ? 0 : 3));
                            const std::size_t struct_count =
                                neldec::detail::decode_records_with(kernel, input, layout, result_slots);
                            const std::size_t array_count =
                                neldec::detail::decode_records_with(kernel, input, layout, value_slots, flag_slots);
                            SCOPED_TRACE(neldec::detail::name_of(kernel));
                            ASSERT_EQ(struct_count, expected);
                            ASSERT_EQ(array_count, expected);
                            for (std::size_t i = 0; i < results.size(); ++i) {
                                // Formed for sentinel slots as well, where it goes unused; only
                                // slots below expected are compared with decode().
                                const DecodeResult array{flags[i] == 1, values[i]};
                                if (i < expected) {
                                    const DecodeResult one = neldec::decode(encodings[i]);
                                    ASSERT_TRUE(same(results[i], one)) << "record " << i;
                                    ASSERT_TRUE(same(array, one) && flags[i] <= 1) << "record " << i;
                                } else {
                                    // For kernels other than portable, the first three flags
                                    // checked here lie inside the flag span but past the value
                                    // span, so they show that the shorter output sets the limit.
                                    ASSERT_TRUE(results[i].value == untouched && values[i] == untouched &&
                                                flags[i] == untouched_flag)
                                        << "slot " << i << " written";
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Blocks whose output is large enough for the kernels to write it around
// the caches, which they do from the first 64-byte line of the output on:
// outputs that start anywhere within a line, with the flags at another
// place in theirs.
TEST(DecodeBlock, LargeBlocksAtEveryAlignment) {
    // The value array alone exceeds the threshold by 37 floats, an odd number that leaves a tail
    // after whole vector steps.
    const std::size_t count = neldec::detail::streaming_threshold / sizeof(float) + 37;
    std::mt19937_64 random(23);
    std::vector<std::uint8_t> records(3 * count);
    for (auto& byte : records) {
        byte = static_cast<std::uint8_t>(random());
    }
    // Computed once with the one-value decoder and shared by all kernels and offsets.
    std::vector<DecodeResult> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        expected[i] = neldec::decode({records[3 * i], records[3 * i + 1], records[3 * i + 2]});
    }
    constexpr std::size_t line = 64;
    // The spare elements leave room for the starting offsets, which go no higher than 15.
    std::vector<float> values(count + line);
    std::vector<std::uint8_t> flags(count + line);
    // Results are larger than floats, so fewer of them reach the threshold. That keeps
    // result_count below count, and the records and expected values made above suffice.
    const std::size_t result_count = neldec::detail::streaming_threshold / sizeof(DecodeResult) + 37;
    std::vector<DecodeResult> results(result_count + line);
    for (const Kernel kernel : kernels_here()) {
        SCOPED_TRACE(neldec::detail::name_of(kernel));
        // Stepping one float at a time through 64 bytes visits all 16 float positions within a
        // line, wherever the vector's own storage begins.
        for (std::size_t offset = 0; offset < line / sizeof(float); ++offset) {
            const std::span value_slots(values.data() + offset, count);
            // 5 and 16 share no factor, so the flag offsets run through all of 0 to 15 in another
            // order: 0, 5, 10, 15, 4 and so on.
            const std::span flag_slots(flags.data() + 5 * offset % 16, count);
            ASSERT_EQ(neldec::detail::decode_records_with(kernel, records, {}, value_slots, flag_slots), count);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_TRUE(same({flag_slots[i] == 1, value_slots[i]}, expected[i]) && flag_slots[i] <= 1)
                    << "offset " << offset << ", record " << i;
            }
        }
        for (std::size_t offset = 0; offset < line / sizeof(DecodeResult); ++offset) {
            const std::span result_slots(results.data() + offset, result_count);
            // The input holds more records than there are slots, so here the output length ends
            // the block.
            ASSERT_EQ(neldec::detail::decode_records_with(kernel, records, {}, result_slots), result_count);
            for (std::size_t i = 0; i < result_count; ++i) {
                ASSERT_TRUE(same(result_slots[i], expected[i])) << "offset " << offset << ", record " << i;
            }
        }
    }
}

// A block counts the records whose three bytes are there; the default
// layout's forms agree with decode_records.
TEST(DecodeBlock, CountsWholeRecordsThatFit) {
    // Three whole records and two stray bytes: 1.0, an invalid control 0x30, 0.045, then the start
    // of a fourth.
    const std::uint8_t bytes[] = {0x40, 0x00, 0x01, 0x30, 0x00, 0x01, 0x7D, 0x00, 0x2D, 0x60, 0x00};
    const DecodeResult untouched{true, -7.0F};
    // Input bytes, output slots and the expected count. Eight bytes give 2, because the third
    // record lacks its low byte; nine bytes with two slots also give 2.
    struct Case {
        std::size_t record_bytes;
        std::size_t result_slots;
        std::size_t decoded;
    };
    for (const Case c :
         {Case{11, 8, 3}, Case{9, 8, 3}, Case{8, 8, 2}, Case{9, 2, 2}, Case{2, 8, 0}, Case{0, 8, 0}, Case{9, 0, 0}}) {
        std::array<DecodeResult, 8> results{};
        results.fill(untouched);
        std::array<float, 8> values{};
        std::array<std::uint8_t, 8> flags{};
        const std::span input(bytes, c.record_bytes);
        const std::size_t count = neldec::decode_three_byte_values(input, std::span(results.data(), c.result_slots));
        EXPECT_EQ(count, c.decoded) << c.record_bytes << " bytes, " << c.result_slots << " slots";
        EXPECT_EQ(neldec::decode_three_byte_values(input, std::span(values.data(), c.result_slots),
                                                   std::span(flags.data(), c.result_slots)),
                  c.decoded);
        for (std::size_t i = count; i < results.size(); ++i) {
            EXPECT_EQ(results[i].value, untouched.value) << "slot " << i << " written";
        }
        // The invalid middle record still takes a slot and counts as decoded, with flag 0 and
        // value 0, so the output index keeps matching the record index.
        if (count == 3) {
            EXPECT_TRUE(results[0].valid && results[0].value == 1.0F);
            EXPECT_TRUE(!results[1].valid && results[1].value == 0.0F);
            EXPECT_TRUE(results[2].valid && results[2].value == 0.045F);
            EXPECT_TRUE(flags[0] == 1 && values[0] == 1.0F && flags[1] == 0 && values[1] == 0.0F);
        }
    }
    // A stride below three holds no record.
    std::array<DecodeResult, 8> results{};
    // Eleven bytes and eight slots would otherwise allow records, so the zero can only come from
    // the stride.
    EXPECT_EQ(neldec::decode_records(bytes, {neldec::ByteOrder::control_high_low, 2}, results), 0U);
}

}  // namespace
