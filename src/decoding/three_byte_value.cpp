/*
 * Reduces three 16-bit arguments to the three bytes that decode() takes.
 */
#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2 {

DecodeResult decode_three_byte_value(std::uint16_t control, std::uint16_t high, std::uint16_t low) noexcept {
    // The sum is cut to 16 bits: high 0x01 and low 0x1FF give 0x02FF.
    const auto word = static_cast<std::uint16_t>(high * 256U + low);
    return decode({static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(word >> 8U),
                   static_cast<std::uint8_t>(word & 0xFFU)});
}

}  // namespace neldec::inline v2
