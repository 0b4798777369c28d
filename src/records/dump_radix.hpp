#pragma once

// The radix of a dump's offsets, inferred: each offset rules out the
// radices it is not written in, or in which it does not follow the bytes
// before it, until one is left or the answer no longer matters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hex_dump.hpp"

namespace neldec_records::dump {

// Radices as bits: octal, decimal, hex.
inline constexpr unsigned octal_bit = 1U;
inline constexpr unsigned decimal_bit = 2U;
inline constexpr unsigned hex_bit = 4U;
inline constexpr unsigned every_radix = octal_bit | decimal_bit | hex_bit;

// The radices whose digits `digits` is written in.
[[nodiscard]] unsigned radices_written(std::string_view digits) noexcept;

// The radix the user stated, or every one.
[[nodiscard]] unsigned stated(OffsetRadix radix) noexcept;

// The radices od's first offset may be in, by its width: -Ax pads to six
// digits, -Ao and -Ad to seven, and none pads further.
[[nodiscard]] unsigned od_radices(std::string_view offset) noexcept;

// "octal or decimal".
[[nodiscard]] std::string radices_text(unsigned bits);

// Whether the radices left agree on a value.
[[nodiscard]] bool agree(unsigned bits, const std::array<std::uint64_t, 3>& values) noexcept;

// One of the radices left, as an index into a by-radix array.
[[nodiscard]] std::size_t any_radix(unsigned bits) noexcept;

template <typename Each>
void for_each_radix(unsigned bits, Each&& each) {
    for (std::size_t bit = 0; bit < 3; ++bit) {
        if ((bits >> bit & 1U) != 0) {
            each(bit);
        }
    }
}

// Where an offset puts its line: right after the bytes so far, or, after
// a '*', after whole repeats of the line before. Drops the radices it rules
// out, and holds or gives the repeats.
[[nodiscard]] DumpProblem place(DumpReader& r, std::string_view offset, std::uint64_t line);

// After a line of bytes: the radices under which its last byte has an
// offset (one past 2^64 - 1 would wrap the records' offsets round to 0).
[[nodiscard]] unsigned radices_fitting(const DumpReader& r, std::size_t bytes) noexcept;

}  // namespace neldec_records::dump
