#pragma once

// Lines of plain hex pairs, scanned a character at a time, or many digits
// at a time where they run unbroken (xxd -p, od -An -tx1): whatever the
// parts of the text, the same bytes and the same problem at the same place.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hex_dump.hpp"

namespace neldec_records::dump {

// Reads a part of line `line`, a list of pairs; `line_ends` when the line
// ends after it.
[[nodiscard]] DumpProblem scan_pairs(DumpReader& r, std::string_view piece, bool line_ends, std::uint64_t line);

// The common lines of a list, whole, from the start of `text`, at the
// start of a line of a list: xxd -p's, hex digits alone, many digits at a
// time, and od -An -tx1's, pairs one blank apart (spaced_pairs()), each
// line taken as checking and then scan_pairs() would take it. Where they
// end: at the first line of another shape, or that `text` does not hold to
// its end.
[[nodiscard]] std::size_t take_pair_lines(DumpReader& r, std::string_view text);

}  // namespace neldec_records::dump
