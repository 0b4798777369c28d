/*
 * Turns the text of a hex dump into bytes, one line at a time, with a HexDump carrying the state
 * from line to line. The first line that is not blank fixes the form for the rest of the dump. In
 * a form with offsets, each offset is checked against the bytes counted so far before the line's
 * own bytes are read, and it also settles how many lines a preceding * stands for. Lines must
 * therefore come in order and with the same HexDump, and finish_dump must follow the last one to
 * catch a * that no offset resolved.
 */
#include "hex_dump.hpp"

#include <neldec/hex_text.hpp>

#include <optional>

#include "record_reader.hpp"

namespace nelfp {
namespace {

// The bit number is the radix itself, so take_offset can test and set a radix with 1U << radix.
constexpr unsigned octal = 1U << 8U;
constexpr unsigned decimal = 1U << 10U;
constexpr unsigned hexadecimal = 1U << 16U;

constexpr std::string_view needs_v = "'*' stands for repeated lines: dump with -v (od -v, hexdump -v)";

bool is_hex(char c) {
    return neldec::hex_digit_value(c) >= 0;
}

// Returns 0 when the character at `at` is no hex digit or `at` is the end of the line.
std::size_t hex_run(std::string_view line, std::size_t at) {
    std::size_t end = at;
    while (end < line.size() && is_hex(line[end])) {
        ++end;
    }
    return end - at;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The form a dump's first line shows: an offset column and how it ends.
HexDump::Form form_of(std::string_view line) {
    const std::size_t digits = hex_run(line, 0);
    if (digits < 6) {
        return HexDump::Form::plain;
    }
    // The colon marks xxd whatever the offset is; take_offset then demands 0 on the first line.
    const std::string_view rest = line.substr(digits);
    if (rest.starts_with(": ") || rest == ":") {
        return HexDump::Form::xxd;
    }
    // The other forms are recognised only by a first offset of zero, so a line such as 7D002D
    // 7D002D stays plain bytes.
    if (line.substr(0, digits).find_first_not_of('0') != std::string_view::npos) {
        return HexDump::Form::plain;
    }
    if (rest.starts_with("  ") && rest.size() > 2 && is_hex(rest[2])) {
        return HexDump::Form::hexdump;
    }
    // An offset alone is what od prints for empty input. Otherwise one blank and exactly two
    // digits must follow, so 000000 7D002D is plain.
    if (rest.empty() || (rest.starts_with(" ") && hex_run(rest, 1) == 2)) {
        return HexDump::Form::od;
    }
    return HexDump::Form::plain;
}

std::optional<std::uint64_t> offset_in(std::string_view digits, unsigned radix) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = neldec::hex_digit_value(c);
        // The limit is tested before multiplying: a value of at most 2^60 - 1 times 16 plus 15
        // still fits 64 bits. A digit too large for the radix, such as the 8 in 0000018 read as
        // octal, rules that radix out.
        if (digit < 0 || static_cast<unsigned>(digit) >= radix || value > (UINT64_MAX >> 4U)) {
            return std::nullopt;
        }
        value = value * radix + static_cast<unsigned>(digit);
    }
    return value;
}

// Always returns false, so a caller can record the problem and return in one statement.
bool fail(DumpProblem& problem, std::string_view what, std::string_view token = {}) {
    problem = {std::string(what), std::string(token)};
    return false;
}

// Hex digits in runs of whole bytes, each after an optional 0x, separated
// by blanks or by `separators`; with `pairs_only` each run is one byte.
bool read_bytes(std::string_view text, std::string_view separators, bool pairs_only, std::vector<std::uint8_t>& bytes,
                DumpProblem& problem) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_blank(text[at]) || separators.find(text[at]) != std::string_view::npos) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        // The prefix is skipped only when something follows it; a bare 0x is left to fail as a
        // token that is not hex digits.
        if (!pairs_only && text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            at += 2;
        }
        const std::size_t digits = hex_run(text, at);
        std::size_t end = at + digits;
        // The token runs on to the next blank or separator, so that the message shows all of 7Dg0
        // and not just the part that went wrong.
        while (end < text.size() && !is_blank(text[end]) && separators.find(text[end]) == std::string_view::npos) {
            ++end;
        }
        const std::string_view token = text.substr(start, end - start);
        if (end != at + digits || digits == 0) {
            return fail(problem, "not hex digits", token);
        }
        if (digits % 2 != 0) {
            return fail(problem, "an odd number of hex digits", token);
        }
        if (pairs_only && digits != 2) {
            return fail(problem, "not a hex byte: expected the one-byte columns of od -tx1 or hexdump -C", token);
        }
        for (std::size_t i = at; i < end; i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(neldec::hex_digit_value(text[i]) << 4 |
                                                      neldec::hex_digit_value(text[i + 1])));
        }
        at = end;
    }
    return true;
}

// An offset line: checks the offset against the bytes so far, and expands a
// * line before it from the difference.
bool take_offset(HexDump& dump, std::string_view digits, std::vector<std::uint8_t>& bytes, DumpProblem& problem) {
    std::optional<std::uint64_t> next;
    unsigned kept = 0;
    for (const unsigned radix : {8U, 10U, 16U}) {
        if ((dump.radixes & 1U << radix) == 0) {
            continue;
        }
        const auto value = offset_in(digits, radix);
        const std::size_t width = dump.last_line.size();
        // Without a * the offset must equal the bytes so far. After one it must lie a whole number
        // of lines further on; the order of the tests keeps the subtraction from wrapping and the
        // remainder from dividing by zero.
        const bool fits =
            value && (dump.repeat ? *value >= dump.total && width != 0 && (*value - dump.total) % width == 0
                                  : *value == dump.total);
        if (!fits) {
            continue;
        }
        // After 16 bytes and a *, the offset 0000160 is 112 in octal, 6 lines on, but 160 in
        // decimal, 9 lines on. Both fit, so the line is refused.
        if (next && *next != *value) {
            // Two radixes read the repeat differently.
            return fail(problem, "cannot tell how many lines the '*' stands for: dump with -v");
        }
        next = value;
        kept |= 1U << radix;
    }
    if (!next) {
        return fail(problem,
                    dump.repeat ? "the offset after '*' is not a whole number of lines on"
                                : "the offset does not follow the bytes before it",
                    digits);
    }
    // Only the radixes that fitted remain: after 16 bytes, 0000020 fits as octal and not as
    // decimal, which settles the question for later lines.
    dump.radixes = kept;
    if (dump.repeat) {
        // From 16 bytes to octal 0000100, which is 64, there are 48 bytes, so a 16-byte line is
        // added 3 times. An offset equal to the total adds nothing.
        for (std::uint64_t n = (*next - dump.total) / dump.last_line.size(); n > 0; --n) {
            bytes.insert(bytes.end(), dump.last_line.begin(), dump.last_line.end());
        }
        dump.total = *next;
        dump.repeat = false;
    }
    return true;
}

}  // namespace

bool read_dump_line(HexDump& dump, std::string_view line, std::vector<std::uint8_t>& bytes, DumpProblem& problem) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (trimmed(line).empty()) {
        return true;
    }
    if (dump.form == HexDump::Form::unknown) {
        dump.form = form_of(line);
        // Six digits in od form are taken as hexadecimal; with more, octal and decimal both stay
        // open until an offset tells them apart.
        dump.radixes =
            dump.form == HexDump::Form::od ? (hex_run(line, 0) == 6 ? hexadecimal : octal | decimal) : hexadecimal;
    }
    if (trimmed(line) == "*") {
        // A plain dump has no offsets to count the repeated lines by, and a * before any bytes has
        // no line to repeat.
        if (dump.form == HexDump::Form::plain || dump.last_line.empty()) {
            return fail(problem, needs_v);
        }
        dump.repeat = true;
        return true;
    }
    if (dump.form == HexDump::Form::plain) {
        const std::size_t before = bytes.size();
        const bool ok = read_bytes(line.substr(0, line.find('#')), ",;:", false, bytes, problem);
        dump.total += bytes.size() - before;
        return ok;
    }
    const std::size_t digits = hex_run(line, 0);
    if (digits == 0) {
        return fail(problem, "expected an offset", trimmed(line));
    }
    // This must come before the line's bytes are added, since the offset counts the bytes ahead of
    // it and repeated lines belong in front of it.
    if (!take_offset(dump, line.substr(0, digits), bytes, problem)) {
        return false;
    }
    std::string_view columns = line.substr(digits);
    switch (dump.form) {
    case HexDump::Form::xxd:
        if (!columns.starts_with(':')) {
            return fail(problem, "expected ':' after the offset", trimmed(line));
        }
        columns.remove_prefix(1);
        // The characters start after the first two blanks past the first byte.
        if (const std::size_t bytes_start = columns.find_first_not_of(' '); bytes_start != std::string_view::npos) {
            // In ": 7d00 2d  }.-" the cut falls at the two blanks after 2d. The search starts at
            // the first byte so that padding after the colon is not taken for the gap.
            columns = columns.substr(0, columns.find("  ", bytes_start));
        }
        break;
    case HexDump::Form::hexdump:
        columns = columns.substr(0, columns.find('|'));
        break;
    default:
        columns = columns.substr(0, columns.find('>'));  // od -z's characters
        break;
    }
    std::vector<std::uint8_t> line_bytes;
    // xxd groups bytes, as in 7d00, so only the other two forms insist on single bytes. A separate
    // vector keeps a half-read line out of the result and gives the line to remember for a *.
    if (!read_bytes(columns, {}, dump.form != HexDump::Form::xxd, line_bytes, problem)) {
        return false;
    }
    // A closing line with only an offset has no bytes and leaves the remembered line as it was.
    if (!line_bytes.empty()) {
        dump.last_line = line_bytes;
    }
    dump.total += line_bytes.size();
    bytes.insert(bytes.end(), line_bytes.begin(), line_bytes.end());
    return true;
}

bool finish_dump(const HexDump& dump, DumpProblem& problem) {
    // A * still waiting at the end has no offset to tell its length, so the dump fails; otherwise
    // `problem` is left untouched.
    return !dump.repeat || fail(problem, needs_v);
}

}  // namespace nelfp
