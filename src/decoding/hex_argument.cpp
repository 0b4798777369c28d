#include <neldec/hex_argument.hpp>

namespace neldec::inline v2 {
namespace {

bool is_hex_digit(unsigned char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// One rule for both cases: 'A' - '0' - 7 is 10, and 'a' - '0' - 7 is 42,
// whose low four bits are 10 again.
unsigned digit_value(unsigned char c) noexcept {
    unsigned value = static_cast<unsigned>(c) - '0';
    if (value > 9) {
        value -= 7;
    }
    return value & 0xFU;
}

}  // namespace

std::uint16_t parse_hex_argument(const char* text) noexcept {
    std::uint16_t value = 0;
    if (text == nullptr) {
        return value;
    }
    for (const char* p = text; is_hex_digit(static_cast<unsigned char>(*p)); ++p) {
        const unsigned shifted = static_cast<unsigned>(value) << 4U;
        value = static_cast<std::uint16_t>(shifted | digit_value(static_cast<unsigned char>(*p)));
    }
    return value;
}

}  // namespace neldec::inline v2
