#pragma once

// Decimal texts of decoded values, written in integer arithmetic, so that
// they are the same with every C library and in every build, the browser's
// included.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace neldec {

// A text held in place, long enough for any of the texts below.
struct NumberText {
    std::array<char, 192> chars;
    std::size_t size;

    [[nodiscard]] std::string_view view() const noexcept {
        return {chars.data(), size};
    }
};

// Two decimals, rounded to the nearest hundredth (ties to even) from the
// float's exact value, as neldec prints it ("%2.2f" of an exact printf):
// "0.05", "-0.00" for a negative value that rounds to zero,
// "65535000790890971136.00".
[[nodiscard]] NumberText fixed_text(float value) noexcept;

// The shortest text that reads back as the same float, in plain or
// exponent form, whichever is shorter: "0.045", "1e-16", "6.5535e+19";
// the same text as std::to_chars(value).
[[nodiscard]] NumberText shortest_text(float value) noexcept;

// Every digit of the float's exact value, with no exponent, no trailing
// zeros and no point for an integer: "0.04500000178813934326171875", "1".
[[nodiscard]] NumberText exact_text(float value) noexcept;

// mantissa * base ^ exponent of a control byte (its valid bit is not
// looked at) and mantissa word, every digit, before any rounding:
// "0.045" for 7D 00 2D.
[[nodiscard]] NumberText exact_product_text(std::uint8_t control, std::uint16_t word) noexcept;

// The decoded float's exact value minus the exact product, every digit:
// "0.00000000178813934326171875" for 7D 00 2D, "0" where the float is exact.
[[nodiscard]] NumberText rounding_error_text(std::uint8_t control, std::uint16_t word) noexcept;

}  // namespace neldec
