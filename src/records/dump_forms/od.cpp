// od -tx1: "0000020 7d 00 2d", or with the z suffix "...  >}.-<"; an offset
// alone on the last line. Without offsets (od -An -tx1z), the line starts
// with its first blank and must carry the z column (without it, the line
// is hex pairs). A lone run of digits may be od's or hexdump's last offset
// of a dump of no bytes, or bytes: the next line, or a stated radix, tells.
#include "forms.hpp"
#include "records/dump_radix.hpp"

namespace neldec_records::dump {
namespace {

using First = DumpReader::First;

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
        return characters_differ(characters);
    }
    return line;
}

Parsed od_offset_line(std::string_view text, std::vector<std::uint8_t>& bytes) {
    return od_line(text, true, bytes);
}

Parsed od_characters_line(std::string_view text, std::vector<std::uint8_t>& bytes) {
    return od_line(text, false, bytes);
}

// A line with an offset. Where the offset is an even number of digits and
// there is no z column, the line read as a list would have the offset as
// bytes: held until the next line tells.
Bid od_bid(std::string_view line, std::vector<std::uint8_t>& bytes) {
    Parsed parsed = od_line(line, true, bytes);
    if (parsed.shape == Parsed::Shape::bad) {
        return refuses(parsed.token, std::move(parsed.what));
    }
    if (parsed.shape != Parsed::Shape::data || od_radices(parsed.offset) == 0) {
        return {};
    }
    Bid bid = reads(DumpForm::od, parsed, od_radices(parsed.offset));
    if (line.back() != '<' && parsed.offset.size() % 2 == 0) {
        bid.kind = Bid::Kind::holds;
        bid.first = First::od_line;
    }
    return bid;
}

// od writes its last offset alone, padded to six digits (-Ax) or seven;
// hexdump to eight. Six to sixteen digits, an even number, are as well
// the bytes xxd -p writes; an odd number, bytes with a digit lost.
Bid lone_offset_bid(std::string_view line, std::vector<std::uint8_t>& /*bytes*/) {
    if (line.empty() || !all_of(line, is_lower_hex)) {
        return {};
    }
    const bool offset = line.size() % 2 != 0 ? od_radices(line) != 0 : line.size() >= 6 && line.size() <= 16;
    if (!offset) {
        return {};
    }
    Bid bid = reads(DumpForm::od, {Parsed::Shape::end, line, {}, {}}, od_radices(line));
    bid.kind = Bid::Kind::holds;
    bid.first = First::lone_token;
    return bid;
}

Bid od_characters_bid(std::string_view line, std::vector<std::uint8_t>& bytes) {
    const Parsed parsed = od_line(line, false, bytes);
    return parsed.shape == Parsed::Shape::data && line.back() == '<' ? reads(DumpForm::od_characters, parsed) : Bid{};
}

}  // namespace

const FormUnit od_unit = {"od -tx1", DumpForm::od, od_bid, od_offset_line};
const FormUnit lone_offset_unit = {"od -tx1", DumpForm::od, lone_offset_bid, od_offset_line};
const FormUnit od_characters_unit = {"od -tx1", DumpForm::od_characters, od_characters_bid, od_characters_line};

}  // namespace neldec_records::dump
