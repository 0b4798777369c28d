// xxd: "00000010: 7d00 2d40 ffff  }.-@..": an offset of at least eight
// digits, groups of pairs, then the characters. Its other forms, -b's bits
// and -e's little-endian groups, are named and refused.
#include "forms.hpp"
#include "records/dump_radix.hpp"

namespace neldec_records::dump {
namespace {

Parsed xxd_line(std::string_view text, std::vector<std::uint8_t>& bytes) {
    const std::size_t digits = run_of(text, 0, is_hex);
    // The length test comes before text[digits] and text[digits + 1], which keeps both in range. A
    // line refused here is another form's, and `bytes` is still untouched.
    if (digits < 8 || digits > longest_offset || digits + 1 >= text.size() || text[digits] != ':' ||
        text[digits + 1] != ' ') {
        return {};
    }
    bytes.clear();
    std::size_t at = digits + 2;
    std::size_t hex_end = at;
    // `at` steps over one blank after each group, so a blank found there is the second in a row
    // and ends the hex. In "00000010: 7d00 2d40 ffff  }.-@.." that is index 25, with hex_end at
    // 24.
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
    // Cut at hex_end, not `at`, which has already passed one of the two blanks the column needs.
    return character_column(text.substr(hex_end), bytes, {Parsed::Shape::data, text.substr(0, digits), {}, {}});
}

// xxd -b and -e: what a line shaped as xxd's, whose bytes do not read, is.
std::string xxd_other(std::string_view text) {
    // The ": " is there because xxd_line() calls a line bad only after finding it behind the
    // offset.
    const std::size_t colon = text.find(": ");
    const std::size_t gap = text.find("  ", colon + 2);
    // Without two blanks in a row, gap is npos and the area runs to the end of the line.
    const std::string_view area = text.substr(colon + 2, gap - colon - 2);
    const std::vector<std::string_view> groups = words_of(area);
    const auto bits = [](char c) noexcept { return c == '0' || c == '1'; };
    // Bits are hex digits too: xxd_line() takes 01111101 for four bytes and fails only at the
    // character column, so they are recognised here.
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
        // Pairs are taken from the group's end: 402d007d gives 7d 00 2d 40, the order the
        // characters are in.
        for (std::size_t i = g.size(); i >= 2; i -= 2) {
            bytes.push_back(static_cast<std::uint8_t>(hex_digit(g[i - 2]) << 4 | hex_digit(g[i - 1])));
        }
    }
    // The bytes put back in order must match the line's last characters, one for each byte.
    if (!bytes.empty() && text.size() >= bytes.size() &&
        characters_match(text.substr(text.size() - bytes.size()), bytes)) {
        return "xxd -e writes little-endian groups: use xxd -p or xxd -g1";
    }
    if (area.find("   ") != std::string_view::npos) {
        return "xxd -e writes little-endian groups: use xxd -p or xxd -g1";
    }
    return {};
}

Bid xxd_bid(std::string_view line, std::vector<std::uint8_t>& bytes) {
    Parsed parsed = xxd_line(line, bytes);
    if (parsed.shape == Parsed::Shape::bad) {
        // A recognised form is refused with the whole line quoted, otherwise just the group or
        // column that failed.
        const std::string named = xxd_other(line);
        return named.empty() ? refuses(parsed.token, std::move(parsed.what)) : refuses(trimmed(line), named);
    }
    // xxd writes offsets in hex, or in decimal with -d, so octal is not offered.
    return parsed.shape == Parsed::Shape::data ? reads(DumpForm::xxd, parsed, hex_bit | decimal_bit) : Bid{};
}

}  // namespace

const FormUnit xxd_unit = {"xxd", DumpForm::xxd, xxd_bid, xxd_line};

}  // namespace neldec_records::dump
