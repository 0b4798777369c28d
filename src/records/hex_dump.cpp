#include "hex_dump.hpp"

#include <neldec/hex_text.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "hex_digits.hpp"
#include "text.hpp"

namespace neldec_records {
namespace {

using Form = HexDumpReader::Form;

constexpr std::array<unsigned, 3> radix_of_bit = {8, 10, 16};
constexpr unsigned hex_only = 0b100U;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_separator(char c) {
    return is_blank(c) || c == ',' || c == ';' || c == ':';
}

bool all_hex(std::string_view text) {
    for (const char c : text) {
        if (neldec::hex_digit_value(c) < 0) {
            return false;
        }
    }
    return !text.empty();
}

std::optional<std::uint64_t> offset_value(std::string_view digits, unsigned radix) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = neldec::hex_digit_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix || value > (UINT64_MAX - 15) / radix) {
            return std::nullopt;
        }
        value = value * radix + static_cast<unsigned>(digit);
    }
    return value;
}

std::string_view without_note(std::string_view text) {
    return text.substr(0, text.find('#'));
}

// The hex pairs of `text`: runs of an even count of digits, each with an
// optional 0x, between blanks or ',' ';' ':'.
HexDumpLine read_pairs(std::string_view text, std::vector<std::uint8_t>& bytes) {
    // Room for every pair the text could hold, cut to what it held.
    const std::size_t before = bytes.size();
    bytes.resize(before + text.size() / 2);
    std::uint8_t* out = bytes.data() + before;
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_separator(text[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            at += 2;
        }
        const std::size_t digits = at;
        for (; at + 1 < text.size(); at += 2) {
            const int high = hex_digit(text[at]);
            const int low = hex_digit(text[at + 1]);
            if ((high | low) < 0) {
                break;
            }
            *out++ = static_cast<std::uint8_t>(high << 4 | low);
        }
        std::size_t end = at;
        while (end < text.size() && !is_separator(text[end])) {
            ++end;
        }
        // An odd digit left, or anything else before the separator.
        if (end != at || at == digits) {
            bytes.resize(before);
            return {"not hex byte pairs", text.substr(start, end - start), 0};
        }
        at = end;
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return {};
}

// Where an offset puts the line: after the bytes so far, or, after a '*',
// after whole repeats of the line before it. Narrows the radices.
HexDumpLine place(HexDumpReader& reader, std::string_view offset) {
    if (!all_hex(offset)) {
        return {"not an offset", offset, 0};
    }
    if (reader.first_offset.empty()) {
        reader.first_offset = offset;
    }
    unsigned fitting = 0;
    std::uint64_t chosen_delta = 0;
    std::array<std::uint64_t, 3> delta_of{};
    for (std::size_t bit = 0; bit < radix_of_bit.size(); ++bit) {
        if ((reader.radices >> bit & 1U) == 0) {
            continue;
        }
        const auto value = offset_value(offset, radix_of_bit[bit]);
        const auto first = offset_value(reader.first_offset, radix_of_bit[bit]);
        if (!value || !first || *value < *first || *value - *first < reader.bytes_read) {
            continue;
        }
        const std::uint64_t delta = *value - *first - reader.bytes_read;
        const bool fits = reader.repeat_pending ? delta > 0 && delta % reader.repeated.size() == 0 : delta == 0;
        if (fits) {
            fitting |= 1U << bit;
            delta_of[bit] = delta;
        }
    }
    if (fitting == 0) {
        return {reader.repeat_pending ? "offset is not whole repeats of the line before the '*'"
                                      : "offset does not follow the bytes before it",
                offset, 0};
    }
    if (reader.repeat_pending) {
        // One radix must be chosen now: od writes seven octal digits by
        // default, and hex in six (-Ax) or eight (hexdump, xxd).
        const unsigned preferred = offset.size() == 7 ? 0b001U : 0b100U;
        unsigned bit = (fitting & preferred) != 0 ? preferred
                       : (fitting & 0b100U) != 0  ? 0b100U
                       : (fitting & 0b010U) != 0  ? 0b010U
                                                  : 0b001U;
        reader.radices = bit;
        for (std::size_t i = 0; i < 3; ++i) {
            if ((bit >> i & 1U) != 0) {
                chosen_delta = delta_of[i];
            }
        }
        reader.repeat_pending = false;
        reader.bytes_read += chosen_delta;
        return {{}, {}, chosen_delta / reader.repeated.size()};
    }
    reader.radices = fitting;
    return {};
}

// A '*' line: the line before repeats up to the next offset.
HexDumpLine take_repeat_mark(HexDumpReader& reader) {
    if (reader.form != Form::xxd && reader.form != Form::offsets) {
        return {"a '*' line stands for repeated lines, whose count only offsets give: dump with -v", "*", 0};
    }
    if (reader.last.empty() || reader.repeat_pending) {
        return {"a '*' line with no line of bytes before it", "*", 0};
    }
    reader.repeat_pending = true;
    reader.repeated = reader.last;
    return {};
}

}  // namespace

HexDumpLine read_hex_dump_line(HexDumpReader& reader, std::string_view text) {
    reader.line.clear();
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    text = trimmed(text);
    if (text.empty()) {
        return {};
    }
    if (text == "*") {
        return take_repeat_mark(reader);
    }
    // Typed and pasted lists carry notes after a '#', as text records do; a
    // dump with columns has none, and its character column may hold a '#'.
    if (text.front() == '#' && reader.form == Form::unknown) {
        return {};
    }
    if (reader.form == Form::plain) {
        // The common case, taken straight: a stream of pairs, no columns.
        const HexDumpLine read = read_pairs(without_note(text), reader.line);
        if (!read.problem.empty()) {
            reader.line.clear();
            return read;
        }
        reader.bytes_read += reader.line.size();
        return {};
    }
    std::size_t blank = 0;
    while (blank < text.size() && !is_blank(text[blank])) {
        ++blank;
    }
    blank = blank == text.size() ? std::string_view::npos : blank;
    const std::string_view first = text.substr(0, blank);
    if (reader.form == Form::unknown) {
        const std::string_view rest = blank == std::string_view::npos ? "" : trimmed(text.substr(blank));
        if (first.size() >= 7 && first.back() == ':' && all_hex(first.substr(0, first.size() - 1))) {
            reader.form = Form::xxd;
            reader.radices = hex_only;
        } else if ((first.size() >= 6 && all_hex(first) && rest.size() >= 2 && all_hex(rest.substr(0, 2)) &&
                    (rest.size() == 2 || is_blank(rest[2]))) ||
                   // od's dump of nothing: its offset alone, an odd count of digits.
                   (first.size() >= 7 && first.size() % 2 != 0 && all_hex(first) && rest.empty())) {
            reader.form = Form::offsets;
        } else {
            reader.form = Form::plain;
        }
    }

    HexDumpLine placed{};
    std::string_view hex = reader.form == Form::plain ? without_note(text) : text;
    if (reader.form == Form::xxd) {
        if (first.empty() || first.back() != ':') {
            return {"not a line of xxd's dump", first, 0};
        }
        placed = place(reader, first.substr(0, first.size() - 1));
        // The bytes end where the two blanks before the characters begin.
        hex = blank == std::string_view::npos ? "" : text.substr(blank + 1);
        hex = hex.substr(0, hex.find("  "));
    } else if (reader.form == Form::offsets) {
        hex = blank == std::string_view::npos ? "" : text.substr(blank);
        const std::size_t characters = hex.find_first_of("|>");
        if (characters != std::string_view::npos && hex[characters] == '|') {
            reader.radices &= hex_only;  // hexdump -C
        }
        hex = hex.substr(0, characters);
        placed = place(reader, first);
    }
    if (!placed.problem.empty()) {
        return placed;
    }
    const HexDumpLine read = read_pairs(hex, reader.line);
    if (!read.problem.empty()) {
        reader.line.clear();
        return read;
    }
    reader.bytes_read += reader.line.size();
    if (!reader.line.empty()) {
        reader.last = reader.line;
    }
    return {{}, {}, placed.repeats};
}

HexDumpLine finish_hex_dump(const HexDumpReader& reader) {
    if (reader.repeat_pending) {
        return {"the dump ends after a '*' line, with no offset to say how many bytes it stands for", "*", 0};
    }
    return {};
}

}  // namespace neldec_records
