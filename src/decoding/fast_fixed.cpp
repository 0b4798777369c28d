/*
 * Builds at compile time the digit table that eight_digits() reads, except in small builds.
 */
#include "fast_fixed.hpp"

namespace neldec::inline v2::detail {

#if !NELDEC_SMALL
namespace {

constexpr std::array<std::uint32_t, 10000> four_digit_groups() noexcept {
    std::array<std::uint32_t, 10000> digits{};
    for (std::uint32_t n = 0; n < digits.size(); ++n) {
        // The first digit goes in the lowest byte: 1234 becomes 0x04030201.
        digits.at(n) = n / 1000 | (n / 100 % 10) << 8U | (n / 10 % 10) << 16U | (n % 10) << 24U;
    }
    return digits;
}

}  // namespace

constexpr std::array<std::uint32_t, 10000> four_digits = four_digit_groups();
#endif

}  // namespace neldec::inline v2::detail
