#include <neldec/three_byte_value.hpp>

#include <cmath>

namespace neldec {

DecodeResult decode_three_byte_value(std::uint16_t control, std::uint16_t high, std::uint16_t low) noexcept {
    const auto bits = static_cast<std::uint8_t>(control);
    const ControlFields fields = read_control_byte(bits);
    if (!fields.valid) {
        return {false, 0.0F};
    }

    const double base = fields.decimal_base ? 10.0 : 2.0;
    const auto word = static_cast<std::uint16_t>(high * 256U + low);
    const auto mantissa = static_cast<double>(read_mantissa(bits, word));

    // The double product of a 16-bit mantissa and pow's double for
    // base^exponent, rounded once more to float, is the exact value correctly
    // rounded; the exhaustive test holds this to every input, with glibc's
    // pow and with MinGW's, which is a few units in the last place off.
    const double scale = std::pow(base, static_cast<double>(fields.exponent));
    return {true, static_cast<float>(scale * mantissa)};
}

}  // namespace neldec
