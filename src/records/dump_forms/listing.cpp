// Lines whose first column looks like offsets, and that no form with
// offsets reads: a monitor's listing ("00: 7D 00 2D", "0010 7D 00 2D"),
// and the lines of xxd, od and hexdump set in by blanks or spaced anew, as
// mail and Markdown leave them. Read as pairs, their offsets would be
// bytes: they are refused.
#include "forms.hpp"

namespace neldec_records::dump {
namespace {

bool is_listing(std::string_view text) {
    const std::vector<std::string_view> words = words_of(trimmed(text));
    if (words.size() < 2) {
        return false;
    }
    const std::string_view first = words[0];
    if (first.size() >= 2 && first.back() == ':' && all_of(first.substr(0, first.size() - 1), is_hex)) {
        // An offset as wide as xxd's, or a column of them.
        return first.size() > 4 ||
               std::none_of(words.begin() + 1, words.end(), [](std::string_view w) { return w.ends_with(':'); });
    }
    // An offset as wide as od's before a single pair (od -w1) too.
    return (words.size() >= 3 || first.size() >= 6) && first.size() > 2 && all_of(first, is_hex) &&
           all_words(words, 1, is_hex, 2);
}

Bid listing_bid(std::string_view line, std::vector<std::uint8_t>& /*bytes*/) {
    if (!is_listing(line)) {
        return {};
    }
    return refuses(trimmed(line),
                   "the first column looks like offsets, as a listing has them: read are xxd, od -tx1 and hexdump "
                   "-C, or the bytes alone (7D 00 2D)");
}

// A line of a form with offsets, once its leading blanks are taken out.
Bid set_in_bid(std::string_view line, std::vector<std::uint8_t>& bytes) {
    if (!is_blank(line.front())) {
        return {};
    }
    const std::string_view t = trimmed(line);
    for (const FormUnit* unit : {&xxd_unit, &hexdump_unit, &od_unit}) {
        const Parsed parsed = unit->read(t, bytes);
        if (parsed.shape == Parsed::Shape::data || parsed.shape == Parsed::Shape::bad) {
            return refuses(t, "a line of " + std::string(unit->name) +
                                  "'s dump set in by blanks, as mail or Markdown indents it: take out the blanks "
                                  "before its offsets");
        }
    }
    return {};
}

}  // namespace

const FormUnit listing_unit = {"a listing", DumpForm::unknown, listing_bid, nullptr};
const FormUnit set_in_unit = {"a dump set in", DumpForm::unknown, set_in_bid, nullptr};

}  // namespace neldec_records::dump
