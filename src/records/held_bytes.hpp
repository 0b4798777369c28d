#pragma once

// The bytes a dump's lines prove, given to the caller as runs, or held
// while the offsets' radix is open and the answer would change them: the
// origin, or how many times a '*' repeats its line.
#include <array>
#include <cstdint>
#include <span>

#include "hex_dump.hpp"

namespace neldec_records::dump {

// Gives `bytes`, `times` times over, from line `line`. Many repeats are
// given as a block of copies repeated, so that they cost what their bytes
// do.
void give(DumpReader& r, std::span<const std::uint8_t> bytes, std::uint64_t times, std::uint64_t line);

// Gives the bytes added to r.bytes from `start` on, once each.
void extend_runs(DumpReader& r, std::size_t start, std::uint64_t line);

// Takes what the offsets so far say of the dump's origin.
void note_origin(DumpReader& r);

[[nodiscard]] bool origin_settled(const DumpReader& r) noexcept;

// Gives what is held from the front, up to a repeat whose count the
// radices left still disagree on.
void release(DumpReader& r);

// Gives `bytes` `times` times over, by radix, if nothing is held and the
// radices agree; holds them otherwise, up to a bound.
[[nodiscard]] DumpProblem hold_or_give(DumpReader& r, std::span<const std::uint8_t> bytes,
                                       const std::array<std::uint64_t, 3>& times, std::uint64_t line);

// What the last call gave, as it was before a line was read: a line that
// is refused takes back what it gave.
struct Given {
    std::size_t bytes = 0;
    std::size_t runs = 0;
    std::size_t last_run = 0;
    std::uint64_t last_line = 0;
};
[[nodiscard]] Given given(const DumpReader& r) noexcept;
void take_back(DumpReader& r, const Given& before);

}  // namespace neldec_records::dump
