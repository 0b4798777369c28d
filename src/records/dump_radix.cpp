/*
 * Reads each offset in up to three radices side by side and keeps those that still fit the bytes
 * before it. The reader holds the set of radices left and, by radix, the first offset and the
 * position counted from it. place() narrows the set for each offset in turn, so the position must
 * already count the bytes read since the last one. When no radix is left, the refusal is worded
 * from the set as it was before that offset.
 */
#include "dump_radix.hpp"

#include <limits>

#include "dump_forms/lines.hpp"
#include "held_bytes.hpp"

namespace neldec_records::dump {
namespace {

// Index i belongs to the bit 1 << i, here and in the reader's by-radix arrays.
constexpr std::array<unsigned, 3> radix_of_bit = {8, 10, 16};
constexpr std::array<std::string_view, 3> radix_names = {"octal", "decimal", "hex"};

// Each digit must be below the radix, which radices_written() ensures for place(); a value past 64
// bits gives nullopt.
std::optional<std::uint64_t> value_in(std::string_view digits, unsigned radix) noexcept {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto d = static_cast<unsigned>(hex_digit(c));
        // Tests value * radix + d > max without overflowing. In decimal, 1844674407370955161 can
        // take a 5 as its next digit but not a 6.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / radix) {
            return std::nullopt;
        }
        value = value * radix + d;
    }
    return value;
}

std::string written_in(std::uint64_t value, unsigned radix, std::size_t width) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[value % radix]);
        value /= radix;
    } while (value != 0);
    // Padded to the width of the offset it is compared with: 16 in octal at width 7 is 0000020. A
    // longer value is not cut.
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

DumpProblem offset_problem(const DumpReader& r, std::uint64_t line, std::string_view offset, unsigned before,
                           const std::array<std::uint64_t, 3>& due) {
    const unsigned possible = before & radices_written(offset);
    if (possible == 0) {
        return problem(line, offset, "not an offset in " + radices_text(before));
    }
    if (r.repeat) {
        return problem(
            line, offset,
            "the offset after the '*' is not whole repeats of the line before it, in " + radices_text(possible));
    }
    // Back or ahead in every radix it may be in: the offsets that were due.
    bool back = true;
    bool ahead = true;
    std::string expected;
    for_each_radix(possible, [&](std::size_t bit) {
        const auto value = value_in(offset, radix_of_bit[bit]);
        // A value too large for 64 bits clears both flags, so its due offset, never filled in by
        // place(), is not shown.
        back = back && value && *value < due[bit];
        ahead = ahead && value && *value > due[bit];
        const std::string text = written_in(due[bit], radix_of_bit[bit], offset.size());
        if (expected.find(text) == std::string::npos) {
            expected += expected.empty() ? text : " or " + text;
        }
    });
    // The radices may disagree: with 16 due, 0000017 is 15 in octal, which is back, but 17 in
    // decimal, which is ahead. No direction is claimed then.
    if (!back && !ahead) {
        return problem(line, offset, "offset does not follow the bytes before it, in " + radices_text(possible));
    }
    return problem(line, offset,
                   std::string(back ? "offset goes back: " : "offset skips ahead: ") + expected +
                       " was due, after the bytes before it");
}

}  // namespace

// An 8 or 9 rules out octal, a letter decimal as well; 0000018 leaves decimal and hex. Empty text,
// or a character that is no hex digit, leaves none.
unsigned radices_written(std::string_view digits) noexcept {
    unsigned bits = every_radix;
    for (const char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) {
            return 0;
        }
        if (d >= 8) {
            bits &= ~octal_bit;
        }
        if (d >= 10) {
            bits &= ~decimal_bit;
        }
    }
    return digits.empty() ? 0 : bits;
}

unsigned stated(OffsetRadix radix) noexcept {
    switch (radix) {
    case OffsetRadix::octal:
        return octal_bit;
    case OffsetRadix::decimal:
        return decimal_bit;
    case OffsetRadix::hex:
        return hex_bit;
    case OffsetRadix::unstated:
        break;
    }
    return every_radix;
}

// Judges by width and leading zero alone, and needs at least one digit. 0000020 may be octal or
// decimal, 00000020 is none of od's, and 1000000 has outgrown any padding and may be in every
// radix.
unsigned od_radices(std::string_view offset) noexcept {
    if (offset.size() == 6) {
        return hex_bit;
    }
    if (offset.front() == '0') {
        return offset.size() == 7 ? octal_bit | decimal_bit : 0;
    }
    return offset.size() >= 7 ? every_radix : 0;
}

std::string radices_text(unsigned bits) {
    std::string text;
    for_each_radix(bits, [&](std::size_t bit) {
        text += text.empty() ? "" : " or ";
        text += radix_names[bit];
    });
    return text;
}

// Comparing neighbours is enough for equality of all; one radix, or none, agrees with itself.
bool agree(unsigned bits, const std::array<std::uint64_t, 3>& values) noexcept {
    std::optional<std::uint64_t> seen;
    bool same = true;
    for_each_radix(bits, [&](std::size_t bit) {
        same = same && (!seen || *seen == values[bit]);
        seen = values[bit];
    });
    return same;
}

std::size_t any_radix(unsigned bits) noexcept {
    return (bits & octal_bit) != 0 ? 0 : (bits & decimal_bit) != 0 ? 1 : 2;
}

DumpProblem place(DumpReader& r, std::string_view offset, std::uint64_t line) {
    const unsigned before = r.radices;
    unsigned alive = r.radices & radices_written(offset);
    std::array<std::uint64_t, 3> due{};
    std::array<std::uint64_t, 3> times{};
    const std::uint64_t repeated = r.last.size();
    // The callback may clear bits of `alive`, because for_each_radix() walks its own copy. The
    // reader's set changes only once some radix has survived, so a refused offset leaves the
    // reader as it was.
    for_each_radix(alive, [&](std::size_t bit) {
        const auto value = value_in(offset, radix_of_bit[bit]);
        if (!value) {
            alive &= ~(1U << bit);
            return;
        }
        if (!r.have_offset) {
            r.first_offset[bit] = *value;
            r.position[bit] = 0;
            return;
        }
        due[bit] = r.first_offset[bit] + r.position[bit];
        // After a '*' the gap must be one or more whole lines, so `last` must not be empty. With
        // 16 due and lines of 16, 0000060 is 48 in octal, two repeats; in decimal the gap is 44,
        // and decimal is dropped.
        const bool fits = r.repeat ? *value > due[bit] && (*value - due[bit]) % repeated == 0 : *value == due[bit];
        // A sum below the first offset has wrapped past 2^64, and that radix is dropped even if
        // the value matches.
        if (!fits || due[bit] < r.first_offset[bit]) {
            alive &= ~(1U << bit);
            return;
        }
        times[bit] = r.repeat ? (*value - due[bit]) / repeated : 0;
    });
    if (alive == 0) {
        // A first offset has nothing to follow, so with valid digits it can fail only by its size.
        if ((before & radices_written(offset)) != 0 && !r.have_offset) {
            return problem(line, offset, "offset too large");
        }
        if (!r.have_offset) {
            return problem(line, offset, "not an offset in " + radices_text(before));
        }
        return offset_problem(r, line, offset, before, due);
    }
    r.radices = alive;
    if (!r.have_offset) {
        r.have_offset = true;
        r.first_offset_text = offset;
    }
    if (r.repeat) {
        r.repeat = false;
        for_each_radix(alive, [&](std::size_t bit) { r.position[bit] += times[bit] * repeated; });
        // Several radices may fit with different counts: 0000160 after 16 bytes is six repeats in
        // octal, nine in decimal. The first such offset is remembered.
        if (!agree(alive, times) && r.open_offset.empty()) {
            r.open_offset = offset;
        }
        return hold_or_give(r, r.last, times, line);
    }
    return {};
}

unsigned radices_fitting(const DumpReader& r, std::size_t bytes) noexcept {
    unsigned fitting = 0;
    for_each_radix(r.radices, [&](std::size_t bit) {
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - r.first_offset[bit];
        // The position must not yet count these bytes. Subtracting from the room avoids a sum that
        // could wrap: 15 below the maximum, 16 bytes fit at position 0 and 17 do not.
        if (bytes == 0 || (r.position[bit] <= room && bytes - 1 <= room - r.position[bit])) {
            fitting |= 1U << bit;
        }
    });
    return fitting;
}

}  // namespace neldec_records::dump
