#pragma once

// The dump forms as a table. Each form is one unit, in a file of its own:
// it recognises a line taken on its own (its bid), reads a line of its
// dump, and names itself. A dump's first line goes to the unit that bids
// on it; every later line is bid on again, and must go to the same form.
// Where two forms that would read a line differently both bid, or a line
// could be either of two forms until the next line tells, nothing is
// picked: the line is held, or refused.
//
// Adding a form: a file here defining its FormUnit, and its row in
// form_table (forms.cpp), in the place where its bid goes before the
// units whose lines it would misread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lines.hpp"

namespace neldec_records::dump {

// What a unit makes of a line on its own.
struct Bid {
    enum class Kind : std::uint8_t {
        none,     // not a line of its form
        reads,    // a line of `form`, read as `parsed` says
        holds,    // a line of `form` or of hex pairs, until the next line tells (`first`)
        refuses,  // a line it knows and no form here reads: parsed.token, parsed.what
    };
    Kind kind = Kind::none;
    DumpForm form = DumpForm::unknown;
    DumpReader::First first = DumpReader::First::none;
    Parsed parsed;
    unsigned radices = 0;  // reads: the radices its offset may be in (radix bits)
};

[[nodiscard]] Bid reads(DumpForm form, Parsed parsed, unsigned radices = 0);
[[nodiscard]] Bid refuses(std::string_view token, std::string what);

struct FormUnit {
    std::string_view name;  // as messages name it
    DumpForm form;          // the form it reads; unknown for a unit that only refuses
    // How it bids on a line with neither LF nor the CR before it. `bytes`
    // is room it may use.
    Bid (*bid)(std::string_view line, std::vector<std::uint8_t>& bytes);
    // Reads a line of its dump into `bytes`; null for hex pairs, which are
    // scanned as they come (pair_scan.hpp), their lines of any length.
    Parsed (*read)(std::string_view line, std::vector<std::uint8_t>& bytes);
};

// The units, each in its file.
extern const FormUnit xxd_unit;
extern const FormUnit hexdump_unit;
extern const FormUnit od_unit;
extern const FormUnit lone_offset_unit;
extern const FormUnit od_characters_unit;
extern const FormUnit set_in_unit;
extern const FormUnit other_tools_unit;
extern const FormUnit listing_unit;
extern const FormUnit xxd_plain_unit;
extern const FormUnit pairs_unit;

// In the order they bid.
[[nodiscard]] std::span<const FormUnit* const> form_table() noexcept;

// The unit that reads `form`'s lines.
[[nodiscard]] const FormUnit& unit_of(DumpForm form) noexcept;

// The bid that wins for a line on its own: the first unit's, unless a
// later unit would read the line as another form.
[[nodiscard]] Bid classify(std::string_view line, std::vector<std::uint8_t>& bytes);

// Whether a line is one that xxd -p, od -An -tx1 or a typed list writes
// and no other form's unit bids on: pairs one blank apart, or a line of
// digits only too short or too long to be an offset. The common lines,
// told without the table.
[[nodiscard]] bool surely_pairs(std::string_view line) noexcept;

// od -An -tx1's lines, and typed lists like them: blanks, pairs one blank
// apart, blanks. Proves the shape and reads the bytes in one pass: the
// number of pairs, their bytes from `out` on unless it is null; 0 for a
// line of any other shape.
[[nodiscard]] std::size_t spaced_pairs(std::string_view line, std::uint8_t* out) noexcept;

}  // namespace neldec_records::dump
