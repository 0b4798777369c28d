// neldec's two decimals of any finite float in 32-bit integer arithmetic:
// no double, no table and no 64-bit division, for the small build, where a
// microcontroller without a floating-point unit would otherwise link the
// C library's soft doubles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "portable_text.hpp"

namespace neldec::inline v2::detail {
namespace {

// A float's whole part is below 2^128: eight 16-bit limbs, the lowest
// first, so that a limb and a remainder below 10^4 fit 32 bits together.
using Limbs = std::array<std::uint16_t, 8>;

// significand * 2^shift, for a shift of up to 104.
Limbs shifted(std::uint32_t significand, unsigned shift) noexcept {
    Limbs limbs{};
    std::uint64_t wide = std::uint64_t{significand} << (shift % 16U);
    for (std::size_t at = shift / 16U; wide != 0; ++at) {
        limbs[at] = static_cast<std::uint16_t>(wide & 0xFFFFU);
        wide >>= 16U;
    }
    return limbs;
}

// Adds one to the whole part, for hundredths that round up to a unit.
void add_one(Limbs& limbs) noexcept {
    for (std::uint16_t& limb : limbs) {
        limb = static_cast<std::uint16_t>(limb + 1U);
        // 0xFFFF + 1 wraps to 0, which cppcheck 2.10 does not see.
        // cppcheck-suppress knownConditionTrueFalse
        if (limb != 0) {
            return;
        }
    }
}

// Writes the digits of the whole part at `out`; returns their end.
char* write_whole(char* out, Limbs limbs) noexcept {
    std::array<char, 40> reversed{};  // 2^128 has 39 digits
    std::size_t count = 0;
    std::size_t top = limbs.size();
    while (top > 0 && limbs[top - 1] == 0) {
        --top;
    }
    do {
        // The limbs divided by 10^4, the remainder the next four digits.
        std::uint32_t rest = 0;
        for (std::size_t i = top; i-- > 0;) {
            const std::uint32_t current = rest << 16U | limbs[i];
            limbs[i] = static_cast<std::uint16_t>(current / 10000U);
            rest = current % 10000U;
        }
        while (top > 0 && limbs[top - 1] == 0) {
            --top;
        }
        // Four digits, but for the leading group, which has no leading zeros.
        for (int digit = 0; digit < 4; ++digit) {
            reversed[count++] = static_cast<char>('0' + rest % 10U);
            rest /= 10U;
            if (top == 0 && rest == 0) {
                break;
            }
        }
    } while (top > 0);
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

}  // namespace

char* write_small_fixed(char* out, float value) noexcept {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned biased = bits >> 23U & 0xFFU;
    const std::uint32_t significand = biased == 0 ? bits & 0x7FFFFFU : (bits & 0x7FFFFFU) | 0x800000U;
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;  // value = significand * 2^exponent
    Limbs whole{};
    unsigned hundredths = 0;
    if (exponent >= 0) {
        whole = shifted(significand, static_cast<unsigned>(exponent));
    } else {
        const auto shift = static_cast<unsigned>(-exponent);
        const std::uint32_t fraction = shift < 24 ? significand & ((std::uint32_t{1} << shift) - 1U) : significand;
        whole = shifted(shift < 24 ? significand >> shift : 0, 0);
        // Below 2^-8 a value is under half a hundredth: 0.00.
        if (shift <= 32) {
            // The hundredths, rounded half to even on the exact rest.
            const std::uint64_t scaled = std::uint64_t{fraction} * 100U;
            std::uint64_t kept = scaled >> shift;
            const std::uint64_t rest = scaled - (kept << shift);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1U);
            kept += static_cast<std::uint64_t>(rest > half || (rest == half && (kept & 1U) != 0));
            hundredths = static_cast<unsigned>(kept);
            if (hundredths == 100) {
                hundredths = 0;
                add_one(whole);
            }
        }
    }
    if ((bits >> 31U) != 0) {
        *out++ = '-';
    }
    out = write_whole(out, whole);
    *out++ = '.';
    *out++ = static_cast<char>('0' + hundredths / 10U);
    *out++ = static_cast<char>('0' + hundredths % 10U);
    return out;
}

}  // namespace neldec::inline v2::detail
