// The dump reader: lines gathered from the parts of the text, the first
// line's form found by the table of forms, and every later line held to
// that form.
#include "hex_dump.hpp"

#include <algorithm>

#include "dump_forms/forms.hpp"
#include "dump_radix.hpp"
#include "held_bytes.hpp"
#include "pair_scan.hpp"

namespace neldec_records {
namespace {

using namespace dump;
using First = DumpReader::First;

std::string_view form_name(DumpForm form) noexcept {
    return unit_of(form).name;
}

// A hint for a line that holds a CR with no LF after it.
std::string with_cr_hint(std::string what, std::string_view line) {
    if (line.find('\r') != std::string_view::npos) {
        what += " (its lines end in a CR alone: make them end in LF)";
    }
    return what;
}

DumpProblem take_repeat_mark(DumpReader& r, std::uint64_t line) {
    if (r.form == DumpForm::plain || r.form == DumpForm::od_characters) {
        return problem(line, "*", "a '*' line stands for repeated lines, whose count only offsets give: dump with -v");
    }
    if (r.last.empty()) {
        return problem(line, "*", "a '*' line with no line of bytes before it");
    }
    if (r.repeat) {
        return problem(line, "*", "a second '*' line with no offset between them");
    }
    if (r.form == DumpForm::xxd && std::any_of(r.last.begin(), r.last.end(), [](std::uint8_t b) { return b != 0; })) {
        return problem(line, "*",
                       "a '*' after a line that is not all zeros: xxd -a stands one only for lines of zeros");
    }
    r.repeat = true;
    return {};
}

// One line of a dump with offsets or characters.
DumpProblem take_structured_line(DumpReader& r, std::string_view text, std::uint64_t line) {
    if (trimmed(text).empty()) {
        return {};
    }
    if (r.ended) {
        return problem(line, trimmed(text), "a line after the dump's last offset, which ends it");
    }
    if (trimmed(text) == "*") {
        return take_repeat_mark(r, line);
    }
    const Parsed parsed = unit_of(r.form).read(text, r.scratch);
    if (parsed.shape == Parsed::Shape::bad) {
        return problem(line, parsed.token, parsed.what);
    }
    if (parsed.shape == Parsed::Shape::other) {
        return problem(line, trimmed(text), "not a line of " + std::string(form_name(r.form)) + "'s dump");
    }
    if ((r.form == DumpForm::od || r.form == DumpForm::od_characters) && parsed.shape == Parsed::Shape::data &&
        (text.back() == '<') != r.characters) {
        return problem(line, trimmed(text),
                       r.characters ? "a line without the z column the lines before it have"
                                    : "a line with a z column the lines before it do not have");
    }
    // The tools pad their offsets to one width, which only a larger offset passes.
    if (r.have_offset && parsed.offset.size() < r.first_offset_text.size()) {
        return problem(line, parsed.offset, "an offset narrower than the first, as no dump writes them: a digit lost?");
    }
    if (r.form != DumpForm::od_characters) {
        if (DumpProblem p = place(r, parsed.offset, line); !p.empty()) {
            return p;
        }
    }
    if (parsed.shape == Parsed::Shape::end) {
        r.ended = true;
        release(r);
        return {};
    }
    if (r.form == DumpForm::od_characters) {
        give(r, r.scratch, 1, line);
        return {};
    }
    const unsigned fitting = radices_fitting(r, r.scratch.size());
    if (fitting == 0) {
        return problem(line, parsed.offset, "the line's bytes run past offset 2^64 - 1, the last a dump can have");
    }
    r.radices = fitting;
    r.last.swap(r.scratch);
    for_each_radix(r.radices, [&](std::size_t bit) { r.position[bit] += r.last.size(); });
    if (DumpProblem p = hold_or_give(r, r.last, {1, 1, 1}, line); !p.empty()) {
        return p;
    }
    release(r);
    return {};
}

// A note runs to the LF: after a CR alone it would take in the lines that
// follow, and their bytes with them.
DumpProblem note_past_cr(std::string_view text, std::uint64_t line) {
    const std::size_t note = text.find('#');
    if (note == std::string_view::npos || text.find('\r', note) == std::string_view::npos) {
        return {};
    }
    return problem(line, trimmed(text.substr(note, text.find('\r', note) - note)),
                   "a note runs to the LF that ends its line, and a CR alone ends the next lines: make them end in "
                   "LF");
}

// Whether each part of a line of a list of pairs, between the CRs that no
// LF follows, is one no other form would read: a list begun as pairs is
// pairs to its end. `line` is its number.
DumpProblem check_pairs_line(DumpReader& r, std::string_view text, std::uint64_t line) {
    if (surely_pairs(text)) {
        return {};  // od -An -tx1's lines, at once
    }
    if (DumpProblem p = note_past_cr(text, line); !p.empty()) {
        return p;
    }
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\r', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        at = end + 1;
        if (trimmed(part).empty() || surely_pairs(part)) {
            continue;
        }
        const Bid bid = classify(part, r.scratch);
        if (bid.kind == Bid::Kind::refuses) {
            return problem(line, bid.parsed.token, bid.parsed.what);
        }
        if (bid.form != DumpForm::plain && bid.first != First::lone_token) {
            return problem(line, trimmed(part),
                           "a line of " + std::string(form_name(bid.form)) +
                               "'s dump, after hex pairs: a dump is read in one form from its first line");
        }
    }
    return {};
}

// A line of a list of pairs, checked, then scanned; a line refused gives
// none of its bytes.
DumpProblem take_plain_line(DumpReader& r, std::string_view text, std::uint64_t line) {
    r.form = DumpForm::plain;
    note_origin(r);
    if (DumpProblem p = check_pairs_line(r, text, line); !p.empty()) {
        return p;
    }
    const Given before = given(r);
    DumpProblem p = scan_pairs(r, text, true, line);
    if (!p.empty()) {
        take_back(r, before);
    }
    return p;
}

// ---- The first line ------------------------------------------------------

DumpProblem refuse_first(std::uint64_t line, std::string_view text, std::string_view token, std::string what) {
    DumpProblem p = problem(line, trimmed(token), with_cr_hint(std::move(what), text));
    p.looks_packed = looks_packed(text);
    return p;
}

DumpProblem start_form(DumpReader& r, DumpForm form, unsigned radices, std::string_view text, std::uint64_t line) {
    r.form = form;
    r.radices = r.settings.radix == OffsetRadix::unstated ? radices : stated(r.settings.radix);
    return take_structured_line(r, text, line);
}

void hold_first(DumpReader& r, First first, std::string_view text, std::uint64_t line) {
    r.first = first;
    r.first_line = text;
    r.first_number = line;
}

// The line that tells a dump's form. `line` is its number.
DumpProblem take_first_line(DumpReader& r, std::string_view text, std::uint64_t line) {
    const std::string_view t = trimmed(text);
    if (t.empty() || t.front() == '#') {
        return note_past_cr(text, line);  // a blank line, or a note before a list
    }
    if (t == "*") {
        return problem(line, "*", "a '*' line with no line of bytes before it");
    }
    const Bid bid = classify(text, r.scratch);
    switch (bid.kind) {
    case Bid::Kind::refuses:
        return refuse_first(line, text, bid.parsed.token, bid.parsed.what);
    case Bid::Kind::holds:
        if (bid.first == First::lone_token && r.settings.radix != OffsetRadix::unstated) {
            // Offsets are said to be there: the last offset of a dump of no bytes.
            return start_form(r, DumpForm::od, 0, t, line);
        }
        hold_first(r, bid.first, text, line);
        return {};
    case Bid::Kind::reads:
    case Bid::Kind::none:
        break;
    }
    if (bid.form == DumpForm::plain) {
        DumpProblem p = take_plain_line(r, text, line);
        p.looks_packed = !p.empty() && looks_packed(text);
        return p;
    }
    r.characters = bid.form == DumpForm::od_characters || text.back() == '<';
    if (bid.form == DumpForm::od_characters) {
        r.form = DumpForm::od_characters;
        note_origin(r);
        return take_structured_line(r, text, line);
    }
    return start_form(r, bid.form, bid.radices, text, line);
}

// The line after a held first line tells its form.
DumpProblem take_after_first(DumpReader& r, std::string_view text, std::uint64_t line) {
    const First first = r.first;
    const std::string held = std::move(r.first_line);
    const std::uint64_t held_line = r.first_number;
    r.first = First::none;
    if (first == First::lone_token) {
        // Nothing follows the last offset of od or hexdump: a list.
        if (DumpProblem p = take_plain_line(r, held, held_line); !p.empty()) {
            return p;
        }
        return take_plain_line(r, text, line);
    }
    // od's next line has an offset too, or is a '*'.
    const std::string_view t = trimmed(text);
    const std::size_t digits = run_of(text, 0, is_lower_hex);
    const bool od_like = t == "*" || (digits >= 6 && (digits == text.size() || text[digits] == ' '));
    if (!od_like) {
        return refuse_first(held_line, held, held,
                            "the first column looks like offsets, as od -Ax writes them, but the next line has none: "
                            "a list is read when its bytes are written apart (7d 00 2d)");
    }
    const std::string_view offset = std::string_view(held).substr(0, run_of(held, 0, is_lower_hex));
    if (DumpProblem p = start_form(r, DumpForm::od, od_radices(offset), held, held_line); !p.empty()) {
        return p;
    }
    return take_structured_line(r, text, line);
}

DumpProblem take_line(DumpReader& r, std::string_view text) {
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    const std::uint64_t line = ++r.lines;
    if (r.first != First::none) {
        return trimmed(text).empty() ? DumpProblem{} : take_after_first(r, text, line);
    }
    if (r.form == DumpForm::unknown) {
        return take_first_line(r, text, line);
    }
    if (r.form == DumpForm::plain) {
        return take_plain_line(r, text, line);
    }
    return take_structured_line(r, text, line);
}

// A line longer than any a dump with columns has, first or after lines of
// pairs: a list of pairs, read as it comes, if what there is of it is
// pairs.
bool may_stream(DumpReader& r) {
    if (r.first != First::none || (r.form != DumpForm::unknown && r.form != DumpForm::plain)) {
        return false;
    }
    // Whole, so that a form with columns bids on it as it is, and cut, so
    // that no word at its end is cut.
    const std::string_view head = r.line;
    const std::string_view words = head.substr(0, head.find_last_of(" \t\r"));
    return check_pairs_line(r, head, r.lines + 1).empty() && check_pairs_line(r, words, r.lines + 1).empty();
}

}  // namespace

bool offset_radix_named(std::string_view name, OffsetRadix& radix) noexcept {
    if (name == "o" || name == "octal") {
        radix = OffsetRadix::octal;
    } else if (name == "d" || name == "decimal") {
        radix = OffsetRadix::decimal;
    } else if (name == "x" || name == "hex") {
        radix = OffsetRadix::hex;
    } else {
        return false;
    }
    return true;
}

bool looks_packed(std::string_view line) noexcept {
    std::size_t beyond = 0;
    for (const char c : line) {
        if (c == '\0') {
            return true;
        }
        beyond += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    }
    return 2 * beyond > line.size();
}

bool looks_like_dump(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (trimmed(line).empty()) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    const Bid bid = classify(line, bytes);
    if (bid.kind == Bid::Kind::refuses || bid.form != DumpForm::plain) {
        return true;
    }
    const std::string_view t = trimmed(line);
    return std::count_if(t.begin(), t.end(), is_hex) > 6 &&
           std::all_of(t.begin(), t.end(), [](char c) { return is_hex(c) || is_blank(c); });
}

DumpReader start_dump(const DumpSettings& settings) {
    DumpReader r;
    r.settings = settings;
    return r;
}

DumpProblem read_dump(DumpReader& r, std::string_view text) {
    r.bytes.clear();
    r.runs.clear();
    while (r.failed.empty() && !text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t rest = end == std::string_view::npos ? text.size() : end + 1;
        if (r.streaming) {
            // The rest of a long line of pairs, as it comes.
            r.failed = scan_pairs(r, text.substr(0, end), end != std::string_view::npos, r.lines + 1);
            if (end != std::string_view::npos) {
                ++r.lines;
                r.streaming = false;
            }
            text.remove_prefix(rest);
            continue;
        }
        if (r.form == DumpForm::plain && r.line.empty()) {
            if (const std::size_t lines_end = take_pair_lines(r, text); lines_end != 0) {
                text.remove_prefix(lines_end);
                continue;
            }
        }
        const std::string_view piece = text.substr(0, end);
        if (const std::size_t room = longest_dump_line + 1 - r.line.size(); piece.size() > room) {
            // A CR before the LF is allowed beyond the limit.
            r.line.append(piece.substr(0, room));
            if (!may_stream(r)) {
                r.failed = problem(r.lines + 1, {},
                                   with_cr_hint("line longer than " + std::to_string(longest_dump_line) +
                                                    " bytes, the most a dump's line with offsets or characters has",
                                                r.line));
                r.failed.looks_packed = looks_packed(r.line);
                break;
            }
            // A list of pairs: the line so far is read, then the rest as it comes.
            const std::string head = std::move(r.line);
            r.line.clear();
            r.form = DumpForm::plain;
            r.streaming = true;
            note_origin(r);
            r.failed = scan_pairs(r, head, false, r.lines + 1);
            r.failed.looks_packed = !r.failed.empty() && looks_packed(head);
            text.remove_prefix(room);
            continue;
        }
        if (end == std::string_view::npos) {
            r.line.append(piece);
        } else if (r.line.empty()) {
            r.failed = take_line(r, piece);
        } else {
            r.line.append(piece);
            r.failed = take_line(r, r.line);
            r.line.clear();
        }
        text.remove_prefix(rest);
    }
    return r.failed;
}

DumpProblem finish_dump(DumpReader& r) {
    if (!r.failed.empty()) {
        return r.failed;
    }
    r.bytes.clear();
    r.runs.clear();
    if (r.streaming) {
        r.failed = scan_pairs(r, {}, true, r.lines + 1);
    } else if (!r.line.empty()) {
        r.failed = take_line(r, r.line);
        r.line.clear();
    }
    if (!r.failed.empty()) {
        return r.failed;
    }
    const std::uint64_t line = r.lines;
    if (r.first == First::lone_token) {
        r.failed = problem(r.first_number, r.first_line,
                           "alone, this is the bytes xxd -p writes, or the last offset od or hexdump writes "
                           "for a dump of no bytes: write the bytes apart (7d 00 2d), or dump with xxd");
        r.failed.radix_open = true;  // a stated radix says it is an offset
    } else if (r.first == First::od_line) {
        r.failed = problem(r.first_number, trimmed(r.first_line),
                           "the first column looks like offsets, as od -Ax writes them, but no line follows "
                           "(od's last line is an offset alone): a list is read when its bytes are written "
                           "apart (7d 00 2d)");
    } else if (r.repeat) {
        r.failed = problem(line, "*",
                           "the dump ends after a '*' line, with no offset to say how many bytes it "
                           "stands for");
    } else if ((r.form == DumpForm::od || r.form == DumpForm::hexdump) && r.have_offset && !r.ended) {
        r.failed = problem(line, {},
                           "the dump ends without the offset alone on a line that " + std::string(form_name(r.form)) +
                               " writes last: it was cut short");
    } else if (!r.held.empty() || (r.settings.offsets_shown && !origin_settled(r))) {
        const std::uint64_t at = r.held.empty() ? line : r.held.front().line;
        r.failed = problem(at, r.open_offset.empty() ? r.first_offset_text : r.open_offset,
                           "the offsets never show whether they are " + radices_text(r.radices) +
                               ", and the records' places depend on it: dump with -v");
        r.failed.radix_open = true;
    }
    return r.failed;
}

}  // namespace neldec_records
