#pragma once

// The tests' picture of the format's value set, from the one-value decoder,
// which its own test holds to exact integer arithmetic.
#include <cstdint>
#include <string>
#include <vector>

namespace neldec_test {

// Every value a valid control byte decodes to, ascending, each once.
const std::vector<float>& decodable_values();

// The heaviest exhaustive tests check every value, except on a build made
// with NELDEC_TEST_SAMPLE (one whose tests run under an emulator), where
// they check a sample that meets every control byte: each sign, base and
// exponent. A seed picks it: NELDEC_TEST_SEED, or else the day's number
// (UTC), so that the runs of a day agree and another day checks another
// sample. The first call prints the seed.
bool sampled();
std::uint64_t sample_seed();

// Whether this run checks the encoding control, high = word >> 8, low =
// word & 0xFF: on a sampled build, for every valid control byte, the 64
// mantissa words at either end of each half of the word's range and, of
// each run of 64 words, the one the seed picks; every encoding else.
bool checked_encoding(unsigned control, unsigned word);

// Whether this run checks a decodable value: on a sampled build, each value
// a checked encoding decodes to, and the 1024 values at either end of the
// value set and on either side of zero; every value else.
bool checked_value(float value);

// The exact decimal value of a double, in scientific form with no trailing
// zeros: "4.500000178813934326171875e-02". From the C++ library's to_chars.
std::string exact_text(double value);

// The sign of a - b for two decimal texts in the grammar the encoder takes.
int compare_decimal(const std::string& a, const std::string& b);

// a - b for two decimal texts in that grammar, exactly, in string
// arithmetic of the test's own, as "-0.digits e exponent" (or "0").
std::string subtract_decimal(const std::string& a, const std::string& b);

}  // namespace neldec_test
