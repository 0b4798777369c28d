#include <neldec/three_byte_value.hpp>

#include <cmath>

namespace neldec {

DecodeResult decode_three_byte_value(std::uint16_t control, std::uint16_t high, std::uint16_t low) noexcept {
    const auto bits = static_cast<std::uint8_t>(control);
    if ((bits & control_byte::valid) == 0) {
        return {false, 0.0F};
    }

    const double base = (bits & control_byte::decimal_base) != 0 ? 10.0 : 2.0;
    // Five-bit two's complement, -16 to 15.
    int exponent = bits & control_byte::exponent;
    if (exponent > control_byte::exponent / 2) {
        exponent -= control_byte::exponent + 1;
    }
    const auto word = static_cast<std::uint16_t>(high * 256U + low);
    const double mantissa = (bits & control_byte::signed_mantissa) != 0
                                ? static_cast<double>(static_cast<std::int16_t>(word))
                                : static_cast<double>(word);

    // The double product of a 16-bit mantissa and pow's double for
    // base^exponent, rounded once more to float, is the exact value correctly
    // rounded; the exhaustive test holds this to every input, with glibc's
    // pow and with MinGW's, which is a few units in the last place off.
    const double scale = std::pow(base, static_cast<double>(exponent));
    return {true, static_cast<float>(scale * mantissa)};
}

}  // namespace neldec
