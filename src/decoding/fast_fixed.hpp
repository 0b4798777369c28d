#pragma once

// neldec's two decimals of every value the three bytes hold, in integer
// arithmetic straight into the caller's buffer: the text that dumps of
// millions of records are written in, inlined where it is called.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "small_build.hpp"

namespace neldec::inline v2::detail {

// Two decimals of a float below 2^63 in magnitude. The float times 100 is
// exact in a double (24 bits times 7), and so is its part after the point,
// so the hundredths round half to even by plain comparisons, whatever the
// rounding mode. From 2^52 on, the value is whole.
struct Hundredths {
    bool negative;
    std::uint64_t whole;
    unsigned hundredths;  // 0-99
};

[[gnu::always_inline]] inline Hundredths hundredths_of(float value) noexcept {
    const double magnitude = std::fabs(static_cast<double>(value));
    const double scaled = magnitude * 100;
    if (scaled >= 0x1p52) {
        return {std::signbit(value), static_cast<std::uint64_t>(static_cast<std::int64_t>(magnitude)), 0};
    }
    // Through signed integers, which the values fit: converting to unsigned costs a branch.
    const auto kept = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
    const double rest = scaled - static_cast<double>(static_cast<std::int64_t>(kept));
    // Without a branch: random records fall either way at random.
    const std::uint64_t up = static_cast<std::uint64_t>(rest > 0.5) | (static_cast<std::uint64_t>(rest == 0.5) & kept);
    const std::uint64_t hundredths = kept + up;
    return {std::signbit(value), hundredths / 100, static_cast<unsigned>(hundredths % 100)};
}

// The magnitude below which a fixed text is written without exact decimal
// arithmetic: every value the three bytes hold is below it.
inline constexpr float fast_fixed_limit = 0x1p66F;

// The longest fixed text below fast_fixed_limit: a sign, 20 digits, ".", two.
inline constexpr std::size_t longest_fast_fixed = 24;

inline constexpr std::string_view digit_pairs =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of n (below 100) at `out`.
inline void put_pair(char* out, unsigned n) noexcept {
    const std::size_t at = std::size_t{2} * n;
    out[0] = digit_pairs[at];
    out[1] = digit_pairs[at + 1];
}

// The four decimal digits of each n below 10^4, one a byte, the first in
// the lowest byte: 40 KB, which two loads a number read faster than the
// digits are worked out. Defined once, in fast_fixed.cpp; a build for a
// microcontroller (NELDEC_SMALL) works the digits out instead.
extern const std::array<std::uint32_t, 10000> four_digits;

// The eight decimal digits of n (below 10^8), one a byte, the first in
// the lowest byte.
inline std::uint64_t eight_digits(std::uint32_t n) noexcept {
#if NELDEC_SMALL
    std::uint64_t digits = 0;
    for (int i = 0; i < 8; ++i) {
        digits = digits << 8U | n % 10;
        n /= 10;
    }
    return digits;
#else
    return four_digits[n / 10000] | std::uint64_t{four_digits[n % 10000]} << 32U;
#endif
}

// Stores the eight bytes of `text` at `out`, the lowest first.
inline void store_eight(char* out, std::uint64_t text) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &text, sizeof text);
    } else {
        for (int i = 0; i < 8; ++i) {
            out[i] = static_cast<char>(text >> (8 * i) & 0xFFU);
        }
    }
}

inline constexpr std::uint64_t ascii_zeros = 0x3030'3030'3030'3030ULL;

// Writes n (below 10^8) as one eight-byte store, moved past the leading
// zeros: no branch on the number's length, which random records would
// mostly mispredict. Eight bytes must have room.
inline char* write_leading(char* out, std::uint32_t n) noexcept {
    const std::uint64_t digits = eight_digits(n);
    // Leading zero digits, at most seven: 0 keeps its one digit.
    const int zeros = std::countr_zero(digits | std::uint64_t{1} << 56U) / 8;
    store_eight(out, (digits | ascii_zeros) >> (8 * zeros));
    return out + 8 - zeros;
}

// Writes n (below 10^8) as eight digits.
inline char* write_eight(char* out, std::uint32_t n) noexcept {
    store_eight(out, eight_digits(n) | ascii_zeros);
    return out + 8;
}

// Writes `whole`, from 10^8 on, apart from the short ones so that
// they need no registers saved.
[[gnu::noinline]] inline char* write_long_whole(char* out, std::uint64_t whole) noexcept {
    constexpr std::uint64_t eight = 100'000'000;
    if (whole < eight * eight) {
        out = write_leading(out, static_cast<std::uint32_t>(whole / eight));
    } else {
        out = write_leading(out, static_cast<std::uint32_t>(whole / (eight * eight)));
        out = write_eight(out, static_cast<std::uint32_t>(whole / eight % eight));
    }
    return write_eight(out, static_cast<std::uint32_t>(whole % eight));
}

// Writes the text of `h` at `out`, which has room for longest_fast_fixed
// characters, and returns its end: this is the text that dumps of millions
// of records are written in.
[[gnu::always_inline]] inline char* write_hundredths(char* out, const Hundredths& h) noexcept {
    // The sign of random data is a coin toss: written always, kept or not.
    *out = '-';
    out += h.negative ? 1 : 0;
    out = h.whole < 100'000'000 ? write_leading(out, static_cast<std::uint32_t>(h.whole))
                                : write_long_whole(out, h.whole);
    *out = '.';
    put_pair(out + 1, h.hundredths);
    return out + 3;
}

// From 2^63 on a float is a whole multiple of 2^40, so below 2^66 a
// quarter of it is exact in 64 bits; and 10^8 is 4 times 25,000,000.
[[gnu::noinline]] inline char* write_huge_whole(char* out, float value) noexcept {
    *out = '-';
    out += std::signbit(value) ? 1 : 0;
    const auto quarter = static_cast<std::uint64_t>(std::fabs(static_cast<double>(value)) / 4);
    out = write_long_whole(out, quarter / 25'000'000);
    out = write_eight(out, static_cast<std::uint32_t>(quarter % 25'000'000 * 4));
    *out = '.';
    put_pair(out + 1, 0);
    return out + 3;
}

// Writes the fixed text of a value below fast_fixed_limit at `out`, which
// has room for longest_fast_fixed characters, and returns its end.
[[gnu::always_inline]] inline char* write_fast_fixed(char* out, float value) noexcept {
    return std::fabs(value) < 0x1p63F ? write_hundredths(out, hundredths_of(value)) : write_huge_whole(out, value);
}

}  // namespace neldec::inline v2::detail
