#pragma once

// The tests' picture of the format's value set, from the one-value decoder,
// which its own test holds to exact integer arithmetic.
#include <cstdint>
#include <string>
#include <vector>

namespace neldec_test {

// Every value a valid control byte decodes to, ascending, each once.
const std::vector<float>& decodable_values();

// The exact decimal value of a double, in scientific form with no trailing
// zeros: "4.500000178813934326171875e-02". From the C++ library's to_chars.
std::string exact_text(double value);

// The sign of a - b for two decimal texts in the grammar the encoder takes.
int compare_decimal(const std::string& a, const std::string& b);

// a - b for two decimal texts in that grammar, exactly, in string
// arithmetic of the test's own, as "-0.digits e exponent" (or "0").
std::string subtract_decimal(const std::string& a, const std::string& b);

}  // namespace neldec_test
