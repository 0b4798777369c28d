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

std::size_t spaced_pairs(std::string_view line, std::uint8_t* out) noexcept {
    const char* at = line.data();
    const char* const end = at + line.size();
    while (at != end && is_blank(*at)) {
        ++at;
    }
    std::size_t pairs = 0;
    // The value of the pair at `p`, or -1.
    const auto pair = [](const char* p) {
        const int high = hex_digit(p[0]);
        const int low = hex_digit(p[1]);
        return (high | low) < 0 ? -1 : high << 4 | low;
    };
    const auto put = [&](int value) {
        if (out != nullptr) {
            out[pairs] = static_cast<std::uint8_t>(value);
        }
        ++pairs;
    };
    if (end - at < 2 || pair(at) < 0) {
        return 0;
    }
    put(pair(at));
    at += 2;
    for (; end - at >= 3 && at[0] == ' '; at += 3) {
        const int value = pair(at + 1);
        if (value < 0) {
            break;
        }
        put(value);
    }
    // Then nothing, or one blank and only blanks after it.
    if (at == end) {
        return pairs;
    }
    return *at == ' ' && std::all_of(at + 1, end, is_blank) ? pairs : 0;
}

bool surely_pairs(std::string_view line) noexcept {
    if (!line.empty() && all_of(line, is_hex)) {
        // Too short or too long for an offset alone.
        return line.size() < 6 || line.size() > longest_offset;
    }
    return spaced_pairs(line, nullptr) != 0;
}

}  // namespace neldec_records::dump
