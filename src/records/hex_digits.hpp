#pragma once

// neldec::hex_digit_value() by table, for readers that take millions of
// digits: the branches of random digits cannot be foreseen, a load can.
#include <neldec/hex_text.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Sixteen characters from `text` on, each one's value as a hex digit (of
// no use where it is none) and whether it is one (all ones or all zeros).
struct HexLanes {
    __m128i chars;
    __m128i values;
    __m128i is_hex;
};

inline HexLanes hex_lanes(const char* text) noexcept {
    const __m128i chars = _mm_loadu_si128(static_cast<const __m128i*>(static_cast<const void*>(text)));
    const __m128i digits = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
    const __m128i letters = _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    // Below 10, below 6, as unsigned bytes.
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letters, _mm_set1_epi8(5)), letters);
    const __m128i values = _mm_or_si128(_mm_and_si128(is_digit, digits),
                                        _mm_andnot_si128(is_digit, _mm_add_epi8(letters, _mm_set1_epi8(10))));
    return {chars, values, _mm_or_si128(is_digit, is_letter)};
}

// Sixteen hex digits at a time, where every x86-64 processor has the
// instructions: the high bit of each of the sixteen that is a digit, and
// their eight bytes from `out` on.
inline unsigned hex_block(const char* text, std::uint8_t* out) noexcept {
    const HexLanes lanes = hex_lanes(text);
    // Each pair into the low byte of its 16 bits, then the eight gathered.
    const __m128i pairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(lanes.values, 4), _mm_srli_epi16(lanes.values, 8)),
                                        _mm_set1_epi16(0xFF));
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(out)), _mm_packus_epi16(pairs, pairs));
    return static_cast<unsigned>(_mm_movemask_epi8(lanes.is_hex));
}

// Sixteen characters of pairs one blank apart (od -An -tx1's lines) at a
// time: the high bit of each that is a hex digit (bits 0-15) and of each
// that is a blank (bits 16-31), and each one's value as a digit from
// `values` on, of no use where it is none.
inline std::uint32_t spaced_block(const char* text, std::uint8_t* values) noexcept {
    const HexLanes lanes = hex_lanes(text);
    _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(values)), lanes.values);
    const auto hex = static_cast<std::uint32_t>(_mm_movemask_epi8(lanes.is_hex));
    const auto blank = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lanes.chars, _mm_set1_epi8(' '))));
    return hex | blank << 16U;
}

// What spaced_block() gives for the k-th sixteen characters of " hh" over
// and over: a blank where the place is a multiple of three, a digit
// elsewhere.
[[nodiscard]] constexpr std::uint32_t spaced_marks(std::size_t k) noexcept {
    std::uint32_t blank = 0;
    for (std::size_t j = 0; j < 16; ++j) {
        blank |= (16 * k + j) % 3 == 0 ? 1U << j : 0U;
    }
    return (~blank & 0xFFFFU) | blank << 16U;
}
#endif

// The bytes of `size` characters of " hh" over and over, od -An -tx1's
// lines of 16 pairs or a multiple, sixteen pairs at a time, left from
// `out` on; whether they were all of that shape (if not, the bytes are not
// to be used). Only where the machine has the instructions for it: false
// elsewhere, and the line is read a pair at a time.
inline bool od_pairs(const char* text, std::size_t size, std::uint8_t* out) noexcept {
#if defined(__SSE2__)
    constexpr std::size_t chunk = 48;
    if (size == 0 || size % chunk != 0) {
        return false;
    }
    std::array<std::uint8_t, chunk> values{};
    for (std::size_t at = 0; at < size; at += chunk) {
        const bool shaped = spaced_block(text + at, values.data()) == spaced_marks(0) &&
                            spaced_block(text + at + 16, values.data() + 16) == spaced_marks(1) &&
                            spaced_block(text + at + 32, values.data() + 32) == spaced_marks(2);
        if (!shaped) {
            return false;
        }
        for (std::size_t k = 0; k < chunk / 3; ++k) {
            *out++ = static_cast<std::uint8_t>(values[3 * k + 1] << 4U | values[3 * k + 2]);
        }
    }
    return true;
#else
    static_cast<void>(text);
    static_cast<void>(size);
    static_cast<void>(out);
    return false;
#endif
}

// The bytes of `size` hex digits, an even number of 8 or more, from `text`
// on, left from `out` on; whether all were digits (if not, the bytes are
// not to be used). The last word or block may overlap the one before it.
// A fixed run for a given size, without a branch on each word, so that
// lines of one length go at the machine's pace.
inline bool hex_pairs(const char* text, std::size_t size, std::uint8_t* out) noexcept {
    std::size_t at = 0;
#if defined(__SSE2__)
    if (size >= 16) {
        unsigned found = 0xFFFFU;
        for (; size - at > 16; at += 16) {
            found &= hex_block(text + at, out + at / 2);
        }
        return (found & hex_block(text + size - 16, out + (size - 16) / 2)) == 0xFFFFU;
    }
#endif
    std::uint64_t marks = 0;
    for (; size - at > 8; at += 8) {
        const std::uint64_t word = hex_word::load(text + at);
        marks |= hex_word::not_digits(word);
        hex_word::store(hex_word::bytes_of(word), out + at / 2);
    }
    const std::uint64_t word = hex_word::load(text + size - 8);
    marks |= hex_word::not_digits(word);
    hex_word::store(hex_word::bytes_of(word), out + (size - 8) / 2);
    return marks == 0;
}

}  // namespace neldec_records
