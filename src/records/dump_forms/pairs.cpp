// Plain hex pairs: xxd -p's lines of digits alone, od -An -tx1's pairs one
// blank apart, and typed or pasted lists ("7D 00 2D", "0x7D,0x00;0x2D")
// with notes after a '#'. Their lines are read by pair scanning, as they
// come, and may be of any length; they bid last, on what no other form
// takes.
#include "forms.hpp"

namespace neldec_records::dump {
namespace {

Bid xxd_plain_bid(std::string_view line, std::vector<std::uint8_t>& /*bytes*/) {
    return all_of(line, is_hex) ? reads(DumpForm::plain, {}) : Bid{};
}

Bid pairs_bid(std::string_view /*line*/, std::vector<std::uint8_t>& /*bytes*/) {
    return reads(DumpForm::plain, {});
}

}  // namespace

const FormUnit xxd_plain_unit = {"hex pairs", DumpForm::plain, xxd_plain_bid, nullptr};
const FormUnit pairs_unit = {"hex pairs", DumpForm::plain, pairs_bid, nullptr};

bool surely_pairs(std::string_view line) noexcept {
    std::size_t at = run_of(line, 0, is_blank);
    if (at == line.size()) {
        return false;
    }
    if (at == 0 && all_of(line, is_hex)) {
        // Too short or too long for an offset alone.
        return line.size() < 6 || line.size() > longest_offset;
    }
    for (;;) {
        if (line.size() - at < 2 || !is_hex(line[at]) || !is_hex(line[at + 1])) {
            return false;
        }
        at += 2;
        if (at == line.size()) {
            return true;
        }
        if (line[at] != ' ') {
            return false;
        }
        ++at;
        if (run_of(line, at, is_blank) == line.size()) {
            return true;
        }
    }
}

}  // namespace neldec_records::dump
