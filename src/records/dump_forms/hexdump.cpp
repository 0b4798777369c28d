// hexdump -C and hd: "00000010  7d 00 2d 40 ff ff c0 ff  ff 30 00 01 6f ff ff ef  |}.-@.....0..o...|",
// each field in its column; an offset alone on the last line.
#include "forms.hpp"
#include "records/dump_radix.hpp"

namespace neldec_records::dump {
namespace {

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
        return characters_differ(characters);
    }
    return {Parsed::Shape::data, offset, {}, {}};
}

// Its last offset, alone, is the lone offset's unit's to bid on.
Bid hexdump_bid(std::string_view line, std::vector<std::uint8_t>& bytes) {
    Parsed parsed = hexdump_line(line, bytes);
    if (parsed.shape == Parsed::Shape::bad) {
        return refuses(parsed.token, std::move(parsed.what));
    }
    return parsed.shape == Parsed::Shape::data ? reads(DumpForm::hexdump, parsed, hex_bit) : Bid{};
}

}  // namespace

const FormUnit hexdump_unit = {"hexdump -C", DumpForm::hexdump, hexdump_bid, hexdump_line};

}  // namespace neldec_records::dump
