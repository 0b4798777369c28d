/*
 * Reads the leading hex digits of a C string into 16 bits; null, or no digit at the start, gives
 * 0.
 */
#include <neldec/hex_argument.hpp>
#include <neldec/hex_text.hpp>

namespace neldec::inline v2 {

std::uint16_t parse_hex_argument(const char* text) noexcept {
    std::uint16_t value = 0;
    if (text == nullptr) {
        return value;
    }
    for (const char* p = text; hex_digit_value(*p) >= 0; ++p) {
        // Bits above 16 fall off in the cast below, so the last four digits win: "12345" gives
        // 0x2345.
        const unsigned shifted = static_cast<unsigned>(value) << 4U;
        value = static_cast<std::uint16_t>(shifted | static_cast<unsigned>(hex_digit_value(*p)));
    }
    return value;
}

}  // namespace neldec::inline v2
