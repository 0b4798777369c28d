#include "hex_dump.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "hex_digits.hpp"
#include "text.hpp"

namespace neldec_records {
namespace {

using First = DumpReader::First;

// Radices as bits: octal, decimal, hex.
constexpr unsigned octal_bit = 1U;
constexpr unsigned decimal_bit = 2U;
constexpr unsigned hex_bit = 4U;
constexpr unsigned every_radix = octal_bit | decimal_bit | hex_bit;
constexpr std::array<unsigned, 3> radix_of_bit = {8, 10, 16};
constexpr std::array<std::string_view, 3> radix_names = {"octal", "decimal", "hex"};

// What the reader holds while the radix is open, at most.
constexpr std::size_t held_lines_at_most = 4096;
constexpr std::size_t held_bytes_at_most = std::size_t{1} << 20U;
// The most of a token a message quotes.
constexpr std::size_t token_quoted = 64;
// The most digits an offset has: 2^64 in octal.
constexpr std::size_t longest_offset = 22;

bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}

bool is_separator(char c) noexcept {
    return is_blank(c) || c == ',' || c == ';' || c == ':' || c == '\r';
}

// od and hexdump write their digits in lower case.
bool is_lower_hex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool all_of(std::string_view text, bool (*test)(char) noexcept) noexcept {
    return std::all_of(text.begin(), text.end(), test);
}

bool is_hex(char c) noexcept {
    return hex_digit(c) >= 0;
}

bool is_octal(char c) noexcept {
    return c >= '0' && c <= '7';
}

bool is_decimal(char c) noexcept {
    return c >= '0' && c <= '9';
}

std::size_t run_of(std::string_view text, std::size_t at, bool (*test)(char) noexcept) noexcept {
    while (at < text.size() && test(text[at])) {
        ++at;
    }
    return at;
}

// The character a dump's character column shows for a byte.
char shown_as(std::uint8_t byte) noexcept {
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}

DumpProblem problem(std::uint64_t line, std::string_view token, std::string what) {
    return {line, std::string(token.substr(0, token_quoted)), std::move(what), false};
}

// ---- The forms' lines -------------------------------------------------

struct Parsed {
    enum class Shape : std::uint8_t { other, bad, data, end };
    Shape shape = Shape::other;
    std::string_view offset;
    std::string_view token;  // for a bad line
    std::string what;
};

Parsed bad(std::string_view token, std::string what) {
    return {Parsed::Shape::bad, {}, token, std::move(what)};
}

// Checks a character column against the bytes read.
bool characters_match(std::string_view characters, const std::vector<std::uint8_t>& bytes) noexcept {
    if (characters.size() != bytes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (characters[i] != shown_as(bytes[i])) {
            return false;
        }
    }
    return true;
}

void append_pairs(std::string_view digits, std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(hex_digit(digits[i]) << 4 | hex_digit(digits[i + 1])));
    }
}

// After a line's bytes, blanks (two at least) and then exactly as many
// characters as bytes, each the one the dump shows for its byte.
Parsed character_column(std::string_view rest, const std::vector<std::uint8_t>& bytes, Parsed line) {
    const std::size_t n = bytes.size();
    if (rest.size() < n + 2 || rest.substr(0, rest.size() - n).find_first_not_of(' ') != std::string_view::npos) {
        return bad(rest,
                   "the character column does not hold one character for each of the " + std::to_string(n) + " bytes");
    }
    const std::string_view characters = rest.substr(rest.size() - n);
    if (!characters_match(characters, bytes)) {
        return bad(characters, "the character column does not match the bytes before it");
    }
    return line;
}

// xxd: "00000010: 7d00 2d40 ffff  }.-@..": an offset of at least eight
// digits, groups of pairs, then the characters.
Parsed xxd_line(std::string_view text, std::vector<std::uint8_t>& bytes) {
    const std::size_t digits = run_of(text, 0, is_hex);
    if (digits < 8 || digits > longest_offset || digits + 1 >= text.size() || text[digits] != ':' ||
        text[digits + 1] != ' ') {
        return {};
    }
    bytes.clear();
    std::size_t at = digits + 2;
    std::size_t hex_end = at;
    while (at < text.size() && text[at] != ' ') {
        const std::size_t group_end = run_of(text, at, is_hex);
        const std::string_view group = text.substr(at, group_end - at);
        if (group.empty() || group.size() % 2 != 0 || (group_end < text.size() && text[group_end] != ' ')) {
            return bad(text.substr(at, text.find(' ', at) - at), "not a group of hex pairs, as xxd writes them");
        }
        append_pairs(group, bytes);
        hex_end = group_end;
        at = group_end + 1;
    }
    if (bytes.empty()) {
        return bad(text.substr(0, digits + 1), "an xxd line with no bytes");
    }
    return character_column(text.substr(hex_end), bytes, {Parsed::Shape::data, text.substr(0, digits), {}, {}});
}

// od -tx1: "0000020 7d 00 2d", or with the z suffix "...  >}.-<"; an
// offset alone on the last line. Without an offset (od -An -tx1z), the
// line starts with its first blank.
Parsed od_line(std::string_view text, bool with_offset, std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    if (with_offset) {
        at = run_of(text, 0, is_lower_hex);
        if (at < 6 || at > longest_offset) {
            return {};
        }
        if (at == text.size()) {
            return {Parsed::Shape::end, text, {}, {}};
        }
    }
    bytes.clear();
    while (at + 2 < text.size() && text[at] == ' ' && is_lower_hex(text[at + 1]) && is_lower_hex(text[at + 2]) &&
           (at + 3 == text.size() || text[at + 3] == ' ')) {
        bytes.push_back(static_cast<std::uint8_t>(hex_digit(text[at + 1]) << 4 | hex_digit(text[at + 2])));
        at += 3;
    }
    if (bytes.empty()) {
        return {};
    }
    Parsed line{Parsed::Shape::data, text.substr(0, with_offset ? run_of(text, 0, is_lower_hex) : 0), {}, {}};
    if (at == text.size()) {
        return line;
    }
    // The z column: blanks, then the characters between > and <.
    const std::string_view rest = text.substr(at);
    const std::size_t n = bytes.size();
    if (rest.back() != '<' || rest.size() < n + 4 || rest[rest.size() - n - 2] != '>' ||
        rest.substr(0, rest.size() - n - 2).find_first_not_of(' ') != std::string_view::npos) {
        return bad(rest, "not od -tx1's fields, nor its z column");
    }
    const std::string_view characters = rest.substr(rest.size() - n - 1, n);
    if (!characters_match(characters, bytes)) {
        return bad(characters, "the character column does not match the bytes before it");
    }
    return line;
}

// hexdump -C: "00000010  7d 00 2d 40 ff ff c0 ff  ff 30 00 01 6f ff ff ef  |}.-@.....0..o...|",
// each field in its column; an offset alone on the last line.
Parsed hexdump_line(std::string_view text, std::vector<std::uint8_t>& bytes) {
    const std::size_t digits = run_of(text, 0, is_lower_hex);
    if (digits < 8 || digits > longest_offset) {
        return {};
    }
    const std::string_view offset = text.substr(0, digits);
    if (digits == text.size()) {
        return {Parsed::Shape::end, offset, {}, {}};
    }
    if (text.substr(digits, 2) != "  " || digits + 4 > text.size() || !is_lower_hex(text[digits + 2])) {
        return {};
    }
    bytes.clear();
    const std::size_t first = digits + 2;
    const std::size_t bar = first + 50;
    if (text.size() < bar + 2 || text[bar] != '|' || text.back() != '|') {
        return bad(text.substr(first), "not a line of hexdump -C: its character column is missing");
    }
    bool gone = false;
    for (std::size_t k = 0; k < 16; ++k) {
        const std::size_t at = first + 3 * k + (k >= 8 ? 1 : 0);
        const std::string_view field = text.substr(at, 2);
        const bool spaced = text[at + 2] == ' ' && (k != 7 || text[at + 3] == ' ');
        if (!gone && spaced && is_lower_hex(field[0]) && is_lower_hex(field[1])) {
            append_pairs(field, bytes);
        } else if (field == "  " && spaced) {
            gone = true;
        } else {
            return bad(text.substr(at, 3), "not a field of hexdump -C");
        }
    }
    const std::string_view characters = text.substr(bar + 1, text.size() - bar - 2);
    if (!characters_match(characters, bytes)) {
        return bad(characters, "the character column does not match the bytes before it");
    }
    return {Parsed::Shape::data, offset, {}, {}};
}

// ---- Other forms, named at the first line -------------------------------

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

bool all_words(const std::vector<std::string_view>& words, std::size_t from, bool (*test)(char) noexcept,
               std::size_t width = 0) {
    return std::all_of(words.begin() + static_cast<std::ptrdiff_t>(from), words.end(),
                       [&](std::string_view w) { return (width == 0 || w.size() == width) && all_of(w, test); });
}

bool is_number_character(char c) noexcept {
    return is_decimal(c) || c == '-' || c == '+' || c == '.' || c == 'e';
}

// The fields of od and hexdump other than -tx1's, by what they hold.
std::string name_fields(const std::vector<std::string_view>& words, std::size_t from, bool spaced_wide) {
    const std::size_t width = words[from].size();
    const bool same_width = all_words(words, from, is_lower_hex, width);
    if (same_width && width == 4) {
        return "od -x (or -tx2) and hexdump without -C write 2-byte words in the machine's byte order: "
               "use od -tx1 or hexdump -C";
    }
    if (same_width && (width == 8 || width == 16)) {
        return "od -tx" + std::to_string(width / 2) + " writes " + std::to_string(width / 2) +
               "-byte words in the machine's byte order: use od -tx1";
    }
    if (all_words(words, from, is_octal, 3)) {
        return "od -b (or -to1) and hexdump -b write octal bytes: use od -tx1 or hexdump -C";
    }
    if (all_words(words, from, is_octal, 6) || all_words(words, from, is_octal, 11)) {
        return "od -o (or -to2, -to4) writes octal words: use od -tx1";
    }
    if (spaced_wide && all_words(words, from, is_number_character)) {
        return "od -tu, -td, -tf and -d, and hexdump -d, write numbers, not hex bytes: use od -tx1 or hexdump -C";
    }
    if (spaced_wide && same_width && width == 2) {
        return "od widens its fields beyond -tx1's for more than one -t: use od -tx1 alone";
    }
    if (std::any_of(words.begin() + static_cast<std::ptrdiff_t>(from), words.end(),
                    [](std::string_view w) { return w.size() == 1 && !is_hex(w[0]); })) {
        return "od -c and hexdump -c write characters, not hex bytes: use od -tx1 or hexdump -C";
    }
    return {};
}

// xxd -b and -e: what a line shaped as xxd's, whose bytes do not read, is.
std::string xxd_other(std::string_view text) {
    const std::size_t colon = text.find(": ");
    const std::size_t gap = text.find("  ", colon + 2);
    const std::string_view area = text.substr(colon + 2, gap - colon - 2);
    const std::vector<std::string_view> groups = words_of(area);
    const auto bits = [](char c) noexcept { return c == '0' || c == '1'; };
    if (!groups.empty() && std::all_of(groups.begin(), groups.end(), [&](std::string_view g) {
            return g.size() == 8 && std::all_of(g.begin(), g.end(), bits);
        })) {
        return "xxd -b writes bits: use xxd or xxd -p";
    }
    // -e: each group's bytes reversed, the last group set to the right.
    std::vector<std::uint8_t> bytes;
    for (const std::string_view g : words_of(text.substr(colon + 2))) {
        if (g.size() % 2 != 0 || !all_of(g, is_hex)) {
            break;
        }
        for (std::size_t i = g.size(); i >= 2; i -= 2) {
            bytes.push_back(static_cast<std::uint8_t>(hex_digit(g[i - 2]) << 4 | hex_digit(g[i - 1])));
        }
    }
    if (!bytes.empty() && text.size() >= bytes.size() &&
        characters_match(text.substr(text.size() - bytes.size()), bytes)) {
        return "xxd -e writes little-endian groups: use xxd -p or xxd -g1";
    }
    if (area.find("   ") != std::string_view::npos) {
        return "xxd -e writes little-endian groups: use xxd -p or xxd -g1";
    }
    return {};
}

// What a first line that no form here reads is, named, or empty.
std::string other_form(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.starts_with("unsigned char") || t.starts_with("char ") || t.ends_with("= {")) {
        return "C source, as xxd -i writes it: use xxd -p";
    }
    const std::vector<std::string_view> words = words_of(t);
    const bool indented = is_blank(text[0]);
    // Fields set apart by more than one blank, as od right-aligns numbers.
    const bool wide = t.find("  ") != std::string_view::npos;
    if (indented) {
        // od -An with a type other than x1.
        return name_fields(words, 0, wide);
    }
    if (words.size() >= 2 && words[0].size() >= 6 && all_of(words[0], is_lower_hex)) {
        // An offset, then fields other than -tx1's; a list of words as
        // wide as the first is a list of bytes, but for od -o's.
        if (words[1].size() != words[0].size() || all_words(words, 1, is_octal, 6)) {
            return name_fields(words, 1, wide);
        }
    }
    return {};
}

// A listing with a column of offsets, as monitors print them: "00: 7D 00
// 2D" or "0010 7D 00 2D".
bool is_listing(std::string_view text) {
    const std::vector<std::string_view> words = words_of(trimmed(text));
    if (words.size() < 2) {
        return false;
    }
    const std::string_view first = words[0];
    if (first.size() >= 2 && first.back() == ':' && all_of(first.substr(0, first.size() - 1), is_hex)) {
        return std::none_of(words.begin() + 1, words.end(), [](std::string_view w) { return w.ends_with(':'); });
    }
    return words.size() >= 3 && first.size() > 2 && all_of(first, is_hex) && all_words(words, 1, is_hex, 2);
}

// A lone run of digits that od (-Ax) or hexdump writes, alone, for a dump
// of no bytes, and that xxd -p writes for three to eight bytes.
bool could_be_last_offset(std::string_view text) {
    return text.size() >= 6 && text.size() <= 16 && text.size() % 2 == 0 && all_of(text, is_lower_hex);
}

// ---- Offsets ------------------------------------------------------------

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

std::optional<std::uint64_t> value_in(std::string_view digits, unsigned radix) noexcept {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto d = static_cast<unsigned>(hex_digit(c));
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
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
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

// The radices od's first offset may be in, by its width: -Ax pads to six
// digits, -Ao and -Ad to seven, and none pads further.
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
    for (std::size_t bit = 0; bit < 3; ++bit) {
        if ((bits >> bit & 1U) != 0) {
            text += text.empty() ? "" : " or ";
            text += radix_names[bit];
        }
    }
    return text;
}

template <typename Each>
void for_each_radix(unsigned bits, Each&& each) {
    for (std::size_t bit = 0; bit < 3; ++bit) {
        if ((bits >> bit & 1U) != 0) {
            each(bit);
        }
    }
}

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

// ---- Giving bytes -------------------------------------------------------

void give(DumpReader& r, std::span<const std::uint8_t> bytes, std::uint64_t times, std::uint64_t line) {
    if (bytes.empty() || times == 0) {
        return;
    }
    const std::size_t start = r.bytes.size();
    r.bytes.insert(r.bytes.end(), bytes.begin(), bytes.end());
    if (times == 1 && !r.runs.empty() && r.runs.back().times == 1 &&
        r.runs.back().start + r.runs.back().size == start) {
        r.runs.back().size += bytes.size();
    } else {
        r.runs.push_back({start, bytes.size(), times});
    }
    r.last_line = line;
}

bool origin_settled(const DumpReader& r) noexcept {
    return !r.have_offset || agree(r.radices, r.first_offset);
}

void note_origin(DumpReader& r) {
    r.origin_known =
        r.form == DumpForm::plain || r.form == DumpForm::od_characters || (r.have_offset && origin_settled(r));
    r.origin = r.origin_known && r.have_offset ? r.first_offset[any_radix(r.radices)] : 0;
}

bool may_give(const DumpReader& r) noexcept {
    return r.first == First::none && (!r.settings.offsets_shown || origin_settled(r));
}

// Gives what is held from the front, up to a repeat whose count the
// radices left still disagree on.
void release(DumpReader& r) {
    note_origin(r);
    if (!may_give(r)) {
        return;
    }
    std::size_t given = 0;
    for (; given < r.held.size() && agree(r.radices, r.held[given].times); ++given) {
        const HeldBytes& h = r.held[given];
        give(r, std::span(r.held_bytes).subspan(h.start, h.size), h.times[any_radix(r.radices)], h.line);
    }
    r.held.erase(r.held.begin(), r.held.begin() + static_cast<std::ptrdiff_t>(given));
    if (r.held.empty()) {
        r.held_bytes.clear();
        r.open_offset.clear();
    }
}

DumpProblem hold_or_give(DumpReader& r, std::span<const std::uint8_t> bytes, const std::array<std::uint64_t, 3>& times,
                         std::uint64_t line) {
    if (r.held.empty() && may_give(r) && agree(r.radices, times)) {
        give(r, bytes, times[any_radix(r.radices)], line);
        return {};
    }
    if (r.held.size() >= held_lines_at_most || r.held_bytes.size() + bytes.size() > held_bytes_at_most) {
        DumpProblem p = problem(
            line, {}, "the offsets have not shown whether they are " + radices_text(r.radices) + " by this line");
        p.radix_open = true;
        return p;
    }
    r.held.push_back({r.held_bytes.size(), bytes.size(), times, line});
    r.held_bytes.insert(r.held_bytes.end(), bytes.begin(), bytes.end());
    return {};
}

// ---- Lines with offsets -----------------------------------------------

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
        back = back && value && *value < due[bit];
        ahead = ahead && value && *value > due[bit];
        const std::string text = written_in(due[bit], radix_of_bit[bit], offset.size());
        if (expected.find(text) == std::string::npos) {
            expected += expected.empty() ? text : " or " + text;
        }
    });
    if (!back && !ahead) {
        return problem(line, offset, "offset does not follow the bytes before it, in " + radices_text(possible));
    }
    return problem(line, offset,
                   std::string(back ? "offset goes back: " : "offset skips ahead: ") + expected +
                       " was due, after the bytes before it");
}

// Where an offset puts its line: right after the bytes so far, or, after a
// '*', after whole repeats of the line before. Drops the radices it rules
// out, and holds or gives the repeats.
DumpProblem place(DumpReader& r, std::string_view offset, std::uint64_t line) {
    const unsigned before = r.radices;
    unsigned alive = r.radices & radices_written(offset);
    std::array<std::uint64_t, 3> due{};
    std::array<std::uint64_t, 3> times{};
    const std::uint64_t repeated = r.last.size();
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
        const bool fits = r.repeat ? *value > due[bit] && (*value - due[bit]) % repeated == 0 : *value == due[bit];
        if (!fits || due[bit] < r.first_offset[bit]) {
            alive &= ~(1U << bit);
            return;
        }
        times[bit] = r.repeat ? (*value - due[bit]) / repeated : 0;
    });
    if (alive == 0) {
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
        if (!agree(alive, times) && r.open_offset.empty()) {
            r.open_offset = offset;
        }
        return hold_or_give(r, r.last, times, line);
    }
    return {};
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

Parsed parse_line(DumpReader& r, std::string_view text) {
    switch (r.form) {
    case DumpForm::xxd:
        return xxd_line(text, r.scratch);
    case DumpForm::hexdump:
        return hexdump_line(text, r.scratch);
    case DumpForm::od:
    case DumpForm::od_characters:
        return od_line(text, r.form == DumpForm::od, r.scratch);
    case DumpForm::plain:
    case DumpForm::unknown:
        break;
    }
    return {};
}

std::string_view form_name(DumpForm form) noexcept {
    switch (form) {
    case DumpForm::xxd:
        return "xxd";
    case DumpForm::hexdump:
        return "hexdump -C";
    case DumpForm::od:
    case DumpForm::od_characters:
        return "od -tx1";
    case DumpForm::plain:
    case DumpForm::unknown:
        break;
    }
    return "hex pairs";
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
    const Parsed parsed = parse_line(r, text);
    if (parsed.shape == Parsed::Shape::bad) {
        return problem(line, parsed.token, parsed.what);
    }
    if (parsed.shape == Parsed::Shape::other) {
        return problem(line, trimmed(text), "not a line of " + std::string(form_name(r.form)) + "'s dump");
    }
    if (r.form == DumpForm::od && parsed.shape == Parsed::Shape::data && (text.back() == '<') != r.characters) {
        return problem(line, trimmed(text),
                       r.characters ? "a line without the z column the lines before it have"
                                    : "a line with a z column the lines before it do not have");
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
    // The line's last byte must have an offset: one past 2^64 - 1 would
    // wrap the records' offsets round to 0.
    unsigned fitting = 0;
    for_each_radix(r.radices, [&](std::size_t bit) {
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - r.first_offset[bit];
        if (r.scratch.empty() || (r.position[bit] <= room && r.scratch.size() - 1 <= room - r.position[bit])) {
            fitting |= 1U << bit;
        }
    });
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

// ---- Plain pairs, a character at a time --------------------------------

DumpProblem end_token(PairScan& s, std::uint64_t line) {
    if (s.in_token && (s.refused || s.high >= 0 || s.digits == 0)) {
        return problem(line, s.token, "not hex byte pairs");
    }
    s.in_token = false;
    s.high = -1;
    return {};
}

void give_byte(DumpReader& r, std::uint8_t byte, std::uint64_t line) {
    r.bytes.push_back(byte);
    if (!r.runs.empty() && r.runs.back().times == 1 && r.runs.back().start + r.runs.back().size + 1 == r.bytes.size()) {
        ++r.runs.back().size;
    } else {
        r.runs.push_back({r.bytes.size() - 1, 1, 1});
    }
    r.last_line = line;
}

// Gives the bytes added to r.bytes from `start` on.
void extend_runs(DumpReader& r, std::size_t start, std::uint64_t line) {
    const std::size_t n = r.bytes.size() - start;
    if (!r.runs.empty() && r.runs.back().times == 1 && r.runs.back().start + r.runs.back().size == start) {
        r.runs.back().size += n;
    } else {
        r.runs.push_back({start, n, 1});
    }
    r.last_line = line;
}

// The common cases, runs of whole pairs with one blank between them (xxd
// -p, od -An -tx1), read two digits at a time from piece[at] on, the token
// state kept for a message: where they end, `at` when there are none.
std::size_t take_pair_runs(DumpReader& r, std::string_view piece, std::size_t at, std::uint64_t line) {
    PairScan& s = r.scan;
    const std::size_t start = r.bytes.size();
    // Room for every pair the rest could hold, cut to what it held.
    r.bytes.resize(start + (piece.size() - at) / 2);
    std::uint8_t* out = r.bytes.data() + start;
    std::size_t end = at;
    std::size_t token_start = at;
    for (;;) {
        std::size_t run_end = end;
        for (; run_end + 1 < piece.size(); run_end += 2) {
            const int high = hex_digit(piece[run_end]);
            const int low = hex_digit(piece[run_end + 1]);
            if ((high | low) < 0) {
                break;
            }
            *out++ = static_cast<std::uint8_t>(high << 4 | low);
        }
        if (run_end == end) {
            break;
        }
        token_start = end;
        end = run_end;
        // One blank, then a pair: the token ended whole, the next begins.
        if (end + 2 >= piece.size() || piece[end] != ' ' || hex_digit(piece[end + 1]) < 0 ||
            hex_digit(piece[end + 2]) < 0) {
            break;
        }
        ++end;
    }
    r.bytes.resize(static_cast<std::size_t>(out - r.bytes.data()));
    if (end == at) {
        return at;
    }
    extend_runs(r, start, line);
    if (token_start > at) {
        s.token.clear();
        s.digits = 0;
        s.prefixed = false;
    }
    s.token.append(
        piece.substr(token_start, std::min(end - token_start, token_quoted - std::min(token_quoted, s.token.size()))));
    s.digits += end - token_start;
    return end;
}

// xxd -p's lines, whole lines of pairs alone, from the start of `text`, at
// the start of a line of a list: many digits at a time, each line taken
// as scan_pairs() takes it, leaving the scan as it leaves it (its token is
// started afresh at the next digit). Where they
// end: at the first line that holds anything else, or that `text` does
// not hold to its end, which is scan_pairs()'s to read.
std::size_t take_pair_lines(DumpReader& r, std::string_view text) {
    const PairScan& s = r.scan;
    if (s.in_token || s.high >= 0 || s.note || !s.line_start) {
        return 0;
    }
    // Room for every pair `text` could hold, which stays for the next part.
    if (r.pairs.size() < text.size() / 2) {
        r.pairs.resize(text.size() / 2);
    }
    std::uint8_t* const first = r.pairs.data();
    std::uint8_t* out = first;
    std::size_t taken = 0;
    std::size_t digits = 0;  // of the line before, if it was one of 8 or more ending in an LF
    const std::uint64_t lines = r.lines;
    for (;;) {
        // Most lines are as long as the one before.
        if (digits != 0 && text.size() - taken > digits && text[taken + digits] == '\n' &&
            hex_pairs(text.data() + taken, digits, out)) {
            out += digits / 2;
            ++r.lines;
            taken += digits + 1;
            continue;
        }
        std::size_t at = taken;
        std::uint8_t* line_out = out;
        for (; text.size() - at >= 8; at += 8) {
            const std::uint64_t word = hex_word::load(text.data() + at);
            if (hex_word::not_digits(word) != 0) {
                break;
            }
            hex_word::store(hex_word::bytes_of(word), line_out);
            line_out += 4;
        }
        for (; text.size() - at >= 2; at += 2) {
            const int high = hex_digit(text[at]);
            const int low = hex_digit(text[at + 1]);
            if ((high | low) < 0) {
                break;
            }
            *line_out++ = static_cast<std::uint8_t>(high << 4 | low);
        }
        std::size_t end = at;
        if (end < text.size() && text[end] == '\r') {
            ++end;
        }
        if (at == taken || end == text.size() || text[end] != '\n') {
            break;
        }
        digits = end == at && at - taken >= 8 ? at - taken : 0;
        out = line_out;
        ++r.lines;
        taken = end + 1;
    }
    if (r.lines != lines) {
        const std::size_t start = r.bytes.size();
        r.bytes.insert(r.bytes.end(), first, out);
        extend_runs(r, start, r.lines);
    }
    return taken;
}

// Adds `c`, a character no pair has, or one after it, to the token, which
// is quoted up to its separator wherever the line's parts are cut; true
// once the token is to be refused: at that separator, or once no more of
// it would be shown.
bool refused_token_ends(PairScan& s, char c) {
    if (is_separator(c) || c == '#') {
        return true;
    }
    if (!s.in_token) {
        s.in_token = true;
        s.token.clear();
    }
    s.refused = true;
    s.line_start = false;
    s.token += c;
    return s.token.size() >= token_quoted;
}

// Reads a part of line `line`, a list of pairs; `line_ends` when the line
// ends after it.
DumpProblem scan_pairs(DumpReader& r, std::string_view piece, bool line_ends, std::uint64_t line) {
    PairScan& s = r.scan;
    for (std::size_t i = 0; i < piece.size() && !s.note; ++i) {
        const char c = piece[i];
        const int d = hex_digit(c);
        if (s.refused) {
            if (refused_token_ends(s, c)) {
                return end_token(s, line);
            }
        } else if (d >= 0) {
            if (!s.in_token) {
                s.in_token = true;
                s.token.clear();
                s.digits = 0;
                s.prefixed = false;
            }
            s.line_start = false;
            if (s.high < 0) {
                if (const std::size_t end = take_pair_runs(r, piece, i, line); end > i) {
                    i = end - 1;
                    continue;
                }
            }
            if (s.token.size() < token_quoted) {
                s.token += c;
            }
            ++s.digits;
            if (s.high < 0) {
                s.high = d;
            } else {
                give_byte(r, static_cast<std::uint8_t>(s.high << 4 | d), line);
                s.high = -1;
            }
        } else if (is_separator(c) || c == '#') {
            if (DumpProblem p = end_token(s, line); !p.empty()) {
                return p;
            }
            s.note = c == '#';
        } else if ((c == 'x' || c == 'X') && s.in_token && !s.prefixed && s.token == "0") {
            s.prefixed = true;
            s.digits = 0;
            s.high = -1;
            s.token += c;
        } else if (c == '*' && s.line_start) {
            return problem(line, "*",
                           "a '*' line stands for repeated lines, whose count only offsets give: dump with -v");
        } else if (refused_token_ends(s, c)) {
            return end_token(s, line);
        }
    }
    if (line_ends) {
        if (DumpProblem p = end_token(s, line); !p.empty()) {
            return p;
        }
        s.note = false;
        s.line_start = true;
    }
    return {};
}

DumpProblem take_plain_line(DumpReader& r, std::string_view text, std::uint64_t line) {
    r.form = DumpForm::plain;
    r.streaming = true;
    note_origin(r);
    return scan_pairs(r, text, true, line);
}

// ---- The first line ------------------------------------------------------

DumpProblem refuse_first(std::uint64_t line, std::string_view text, std::string what) {
    DumpProblem p = problem(line, trimmed(text), std::move(what));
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
        return {};  // a blank line, or a note before a list
    }
    if (t == "*") {
        return problem(line, "*", "a '*' line with no line of bytes before it");
    }
    Parsed parsed = xxd_line(text, r.scratch);
    if (parsed.shape != Parsed::Shape::other) {
        if (parsed.shape == Parsed::Shape::bad) {
            const std::string named = xxd_other(text);
            return refuse_first(line, named.empty() ? parsed.token : t, named.empty() ? parsed.what : named);
        }
        return start_form(r, DumpForm::xxd, hex_bit | decimal_bit, text, line);
    }
    parsed = hexdump_line(text, r.scratch);
    if (parsed.shape == Parsed::Shape::bad) {
        return refuse_first(line, parsed.token, parsed.what);
    }
    if (parsed.shape == Parsed::Shape::data) {
        return start_form(r, DumpForm::hexdump, hex_bit, text, line);
    }
    parsed = od_line(text, true, r.scratch);
    if (parsed.shape == Parsed::Shape::bad) {
        return refuse_first(line, parsed.token, parsed.what);
    }
    const bool one_word = t == text && t.find_first_of(" \t") == std::string_view::npos;
    if (parsed.shape == Parsed::Shape::data && od_radices(parsed.offset) != 0) {
        r.characters = text.back() == '<';
        if (!r.characters && parsed.offset.size() % 2 == 0) {
            // Read as a list, the offset would be bytes: the next line tells.
            hold_first(r, First::od_line, text, line);
            return {};
        }
        return start_form(r, DumpForm::od, od_radices(parsed.offset), text, line);
    }
    if (one_word && all_of(t, is_lower_hex) && t.size() % 2 != 0 && od_radices(t) != 0) {
        // od's dump of no bytes: its last offset alone.
        return start_form(r, DumpForm::od, od_radices(t), t, line);
    }
    if (one_word && could_be_last_offset(t)) {
        if (r.settings.radix != OffsetRadix::unstated) {
            // Offsets are said to be there: the last offset of a dump of no bytes.
            return start_form(r, DumpForm::od, 0, t, line);
        }
        hold_first(r, First::lone_token, text, line);
        return {};
    }
    parsed = od_line(text, false, r.scratch);
    if (parsed.shape == Parsed::Shape::data && text.back() == '<') {
        r.form = DumpForm::od_characters;
        note_origin(r);
        return take_structured_line(r, text, line);
    }
    if (const std::string named = other_form(text); !named.empty()) {
        return refuse_first(line, t, named);
    }
    if (is_listing(text)) {
        return refuse_first(line, t,
                            "the first column looks like offsets, as a listing has them: read are xxd, od -tx1 "
                            "and hexdump -C, or the bytes alone (7D 00 2D)");
    }
    DumpProblem p = take_plain_line(r, text, line);
    p.looks_packed = !p.empty() && looks_packed(text);
    return p;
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
        return scan_pairs(r, text, true, line);
    }
    // od's next line has an offset too, or is a '*'.
    const std::string_view t = trimmed(text);
    const std::size_t digits = run_of(text, 0, is_lower_hex);
    const bool od_like = t == "*" || (digits >= 6 && (digits == text.size() || text[digits] == ' '));
    if (!od_like) {
        return refuse_first(held_line, held,
                            "the first column looks like offsets, as od -Ax writes them, but the next line has none: "
                            "a list is read when its bytes are written apart (7d 00 2d)");
    }
    const std::string_view offset = std::string_view(held).substr(0, run_of(held, 0, is_lower_hex));
    if (DumpProblem p = start_form(r, DumpForm::od, od_radices(offset), held, held_line); !p.empty()) {
        return p;
    }
    return take_structured_line(r, text, line);
}

DumpProblem take_line(DumpReader& r) {
    std::string_view text = r.line;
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
    return take_structured_line(r, text, line);
}

// A first line longer than any a dump with columns has: a list of pairs,
// read as it comes, unless it began as another form.
bool may_stream(DumpReader& r) {
    if (r.form != DumpForm::unknown || r.first != First::none) {
        return false;
    }
    const std::string_view head = r.line;
    return xxd_line(head, r.scratch).shape == Parsed::Shape::other &&
           hexdump_line(head, r.scratch).shape == Parsed::Shape::other &&
           od_line(head, true, r.scratch).shape != Parsed::Shape::data &&
           od_line(head, false, r.scratch).shape == Parsed::Shape::other && other_form(head).empty() &&
           !is_listing(head.substr(0, head.rfind(' ')));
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

DumpReader start_dump(const DumpSettings& settings) {
    DumpReader r;
    r.settings = settings;
    return r;
}

DumpProblem read_dump(DumpReader& r, std::string_view text) {
    r.bytes.clear();
    r.runs.clear();
    while (r.failed.empty() && !text.empty()) {
        if (r.streaming) {
            if (const std::size_t lines_end = take_pair_lines(r, text); lines_end != 0) {
                text.remove_prefix(lines_end);
                continue;
            }
        }
        const std::size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        if (r.streaming) {
            r.failed = scan_pairs(r, piece, end != std::string_view::npos, r.lines + 1);
            r.lines += end != std::string_view::npos ? 1 : 0;
        } else if (const std::size_t room = longest_dump_line + 1 - r.line.size(); piece.size() > room) {
            // A CR before the LF is allowed beyond the limit.
            r.line.append(piece.substr(0, room));
            if (!may_stream(r)) {
                r.failed = problem(r.lines + 1, {},
                                   "line longer than " + std::to_string(longest_dump_line) +
                                       " bytes, the most a dump's line with offsets or characters has");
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
        } else {
            r.line.append(piece);
            if (end != std::string_view::npos) {
                r.failed = take_line(r);
                r.line.clear();
            }
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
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
        r.failed = take_line(r);
        r.line.clear();
    }
    if (!r.failed.empty()) {
        return r.failed;
    }
    const std::uint64_t line = r.lines;
    if (r.first == First::lone_token) {
        r.failed = problem(r.first_number, r.first_line,
                           "alone, this is the bytes xxd -p writes, or the last offset od -Ax or hexdump writes "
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
