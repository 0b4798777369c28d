/*
 * Expands a double into its exact decimal digits with a fixed-size big integer. exact_decimal
 * splits the value into an odd significand and a power of two, makes a whole number of them by
 * shifting or by multiplying by fives, and peels off decimal digits by repeated division. The
 * digits it returns have no zero at either end; compare depends on that form, and normalize
 * restores it for digits that carry such zeros.
 */
#include "exact_decimal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bits.hpp"

namespace neldec::inline v2::detail {
namespace {

// An unsigned integer of up to 448 bits, least significant limb first.
struct BigUnsigned {
    std::array<std::uint32_t, 14> limbs{};
    std::size_t used = 0;
};

// Product plus carry is at most (2^32-1)^2 + 2^32-1, which fits 64 bits. The number of limbs is
// not checked here: the caller's range limit keeps it within 14.
void multiply(BigUnsigned& n, std::uint32_t factor) noexcept {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n.used; ++i) {
        const std::uint64_t product = std::uint64_t{n.limbs[i]} * factor + carry;
        n.limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32U;
    }
    if (carry != 0) {
        n.limbs[n.used++] = static_cast<std::uint32_t>(carry);
    }
}

void shift_left(BigUnsigned& n, unsigned bits) noexcept {
    const std::size_t whole = bits / 32;
    const unsigned part = bits % 32;
    // From the top limb down, so that each limb is read before it is overwritten. The OR needs the
    // limbs above `used` to be zero.
    for (std::size_t i = n.used; i-- > 0;) {
        const std::uint64_t wide = std::uint64_t{n.limbs[i]} << part;
        n.limbs[i + whole + 1] |= static_cast<std::uint32_t>(wide >> 32U);
        n.limbs[i + whole] = static_cast<std::uint32_t>(wide);
    }
    for (std::size_t i = 0; i < whole; ++i) {
        n.limbs[i] = 0;
    }
    n.used += whole + 1;
    while (n.used > 0 && n.limbs[n.used - 1] == 0) {
        --n.used;
    }
}

// Divides in place and returns the remainder.
std::uint32_t divide(BigUnsigned& n, std::uint32_t divisor) noexcept {
    std::uint64_t remainder = 0;
    for (std::size_t i = n.used; i-- > 0;) {
        // The remainder is below the divisor, so this fits 64 bits and the quotient fits one limb.
        const std::uint64_t part = remainder << 32U | n.limbs[i];
        n.limbs[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (n.used > 0 && n.limbs[n.used - 1] == 0) {
        --n.used;
    }
    return static_cast<std::uint32_t>(remainder);
}

}  // namespace

Decimal exact_decimal(double value) noexcept {
    Decimal result{};
    const auto bits = detail::bit_cast<std::uint64_t>(std::fabs(value));
    const auto biased = static_cast<int>(bits >> 52U);
    if (biased == 0 || biased == 0x7FF) {
        return result;  // zero, or outside the range this serves
    }
    std::uint64_t significand = (bits & ((std::uint64_t{1} << 52U) - 1)) | std::uint64_t{1} << 52U;
    // 1075 is the bias 1023 plus the 52 fraction bits, which makes the significand a whole number.
    // For 0.5 that is 2^52 * 2^-53, and dropping the trailing zeros below leaves 1 * 2^-1.
    int power_of_two = biased - 1075;
    const int trailing = std::countr_zero(significand);
    significand >>= static_cast<unsigned>(trailing);
    power_of_two += trailing;
    // This bounds the weight of the lowest set bit, which keeps n within its 448 bits: at most 53
    // + 300 bits when shifted, or 53 + 372 when multiplied by 5^160.
    if (power_of_two < -160 || power_of_two > 300) {
        return result;
    }

    BigUnsigned n;
    n.limbs[0] = static_cast<std::uint32_t>(significand);
    n.limbs[1] = static_cast<std::uint32_t>(significand >> 32U);
    n.used = n.limbs[1] != 0 ? 2 : 1;
    // value = significand * 2^p: for p < 0 that is significand * 5^-p / 10^-p.
    int decimal_shift = 0;
    if (power_of_two > 0) {
        shift_left(n, static_cast<unsigned>(power_of_two));
    } else {
        // 5^13 is the largest power of five that fits 32 bits, so most fives go in thirteen at a
        // time.
        constexpr std::uint32_t five_to_13 = 1220703125;
        int fives = -power_of_two;
        for (; fives >= 13; fives -= 13) {
            multiply(n, five_to_13);
        }
        for (; fives > 0; --fives) {
            multiply(n, 5);
        }
        decimal_shift = power_of_two;
    }

    // Nine digits at a time, least significant first, then reversed.
    std::array<char, 144> reversed{};
    int count = 0;
    // At most 425 bits make 128 digits, so 15 rounds write 135 characters. The last round pads
    // with zeros, which are the number's leading ones and are cut next.
    while (n.used > 0) {
        std::uint32_t chunk = divide(n, 1'000'000'000);
        for (int i = 0; i < 9; ++i) {
            reversed[static_cast<std::size_t>(count++)] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (count > 0 && reversed[static_cast<std::size_t>(count - 1)] == '0') {
        --count;
    }
    int first = 0;
    while (reversed[static_cast<std::size_t>(first)] == '0') {
        ++first;
    }
    // The exponent counts the digits before the low zeros are dropped: 1000 has count 4 and first
    // 3, giving "1" with exponent 4. 0.5 is 5 with a shift of -1, giving "5" with exponent 0.
    result.exponent = count + decimal_shift;
    result.count = count - first;
    for (int i = 0; i < result.count; ++i) {
        result.digits[static_cast<std::size_t>(i)] = reversed[static_cast<std::size_t>(count - 1 - i)];
    }
    return result;
}

// Places outside the stored digits read as 0. For 12.5, "125" with exponent 2, place -1 is index
// 2, the 5, and place 2 is index -1.
int digit_at(const Decimal& d, int place) noexcept {
    const int index = d.exponent - 1 - place;
    return index >= 0 && index < d.count ? d.digits[static_cast<std::size_t>(index)] - '0' : 0;
}

int compare(const Decimal& a, const Decimal& b) noexcept {
    // Zero comes first because its exponent of 0 says nothing of its size: it would otherwise rank
    // above 0.01, whose exponent is -1.
    if (a.count == 0 || b.count == 0) {
        return (a.count != 0 ? 1 : 0) - (b.count != 0 ? 1 : 0);
    }
    if (a.exponent != b.exponent) {
        return a.exponent > b.exponent ? 1 : -1;
    }
    const int common = std::min(a.count, b.count);
    for (int i = 0; i < common; ++i) {
        const char x = a.digits[static_cast<std::size_t>(i)];
        const char y = b.digits[static_cast<std::size_t>(i)];
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    // One number's digits begin the other's, and the longer ends in a digit other than 0, so it is
    // the greater.
    return a.count == b.count ? 0 : (a.count > b.count ? 1 : -1);
}

void normalize(Decimal& d) noexcept {
    int first = 0;
    while (first < d.count && d.digits[static_cast<std::size_t>(first)] == '0') {
        ++first;
    }
    std::copy(d.digits.begin() + first, d.digits.begin() + d.count, d.digits.begin());
    d.count -= first;
    // Only leading zeros change the exponent: "0050" with exponent 3 becomes "5" with exponent 1,
    // still 5.
    d.exponent -= first;
    while (d.count > 0 && d.digits[static_cast<std::size_t>(d.count - 1)] == '0') {
        --d.count;
    }
    if (d.count == 0) {
        d.exponent = 0;
    }
}

}  // namespace neldec::inline v2::detail
