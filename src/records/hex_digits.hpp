#pragma once

// neldec::hex_digit_value() by table, for readers that take millions of
// digits: the branches of random digits cannot be foreseen, a load can.
#include <neldec/hex_text.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace neldec_records {

[[nodiscard]] constexpr std::array<std::int8_t, 256> hex_digit_table() noexcept {
    std::array<std::int8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c) {
        values[c] = static_cast<std::int8_t>(neldec::hex_digit_value(static_cast<char>(c)));
    }
    return values;
}

inline constexpr std::array<std::int8_t, 256> hex_digit_values = hex_digit_table();

// The value of a hex digit, or -1.
[[nodiscard]] inline int hex_digit(char c) noexcept {
    return hex_digit_values[static_cast<unsigned char>(c)];
}

// Eight hex digits at a time, for runs of millions of them (xxd -p): the
// arithmetic works on each byte of a 64-bit word at once, and no byte's
// carry reaches the next. The word holds text[0] in its lowest byte on any
// machine, so the results do not depend on its byte order.
namespace hex_word {

inline constexpr std::uint64_t ones = 0x0101'0101'0101'0101ULL;
inline constexpr std::uint64_t high_bits = ones * 0x80U;

// The eight chars from `text` on.
[[nodiscard]] inline std::uint64_t load(const char* text) noexcept {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, text, sizeof word);
    } else {
        for (std::size_t i = 8; i-- != 0;) {
            word = word << 8U | static_cast<unsigned char>(text[i]);
        }
    }
    return word;
}

// The high bit of each byte in [low, high], of a word whose bytes are all
// below 0x80.
[[nodiscard]] constexpr std::uint64_t in_range(std::uint64_t word, unsigned low, unsigned high) noexcept {
    return (word + ones * (0x80U - low)) & ~(word + ones * (0x7FU - high)) & high_bits;
}

// The high bit of each byte that is not a hex digit; 0 when all eight are.
[[nodiscard]] constexpr std::uint64_t not_digits(std::uint64_t word) noexcept {
    const std::uint64_t ascii = word & ~high_bits;
    const std::uint64_t digits = in_range(ascii, '0', '9') | in_range(ascii | ones * 0x20U, 'a', 'f');
    return (~digits & high_bits) | (word & high_bits);
}

// The index of the first char that not_digits() marks, of a mark not 0.
[[nodiscard]] constexpr std::size_t first_marked(std::uint64_t marks) noexcept {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// The four bytes of eight hex digits, the first byte lowest.
[[nodiscard]] constexpr std::uint32_t bytes_of(std::uint64_t word) noexcept {
    const std::uint64_t ascii = word & ~high_bits;
    const std::uint64_t letters = in_range(ascii | ones * 0x20U, 'a', 'f') >> 7U;
    const std::uint64_t nibbles = (ascii & ones * 0x0FU) + letters * 9U;
    // Each pair into the low byte of its 16 bits, then the four gathered.
    std::uint64_t pairs = (nibbles << 4U | nibbles >> 8U) & 0x00FF'00FF'00FF'00FFULL;
    pairs = (pairs | pairs >> 8U) & 0x0000'FFFF'0000'FFFFULL;
    return static_cast<std::uint32_t>(pairs | pairs >> 16U);
}

// Stores bytes_of()'s four bytes from `out` on.
inline void store(std::uint32_t bytes, std::uint8_t* out) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &bytes, sizeof bytes);
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(bytes >> (8 * i));
        }
    }
}

}  // namespace hex_word

}  // namespace neldec_records
