/*
 * Picks the dump form of a line by asking the units in table order for a bid. The first bid leads,
 * and classify() goes on asking, so that a later unit reading the line as another form turns the
 * answer into a refusal.
 */
#include "forms.hpp"

#include <array>

namespace neldec_records::dump {
namespace {

// A form that reads a line goes before the forms that would misread it:
// hex pairs last of all.
constexpr std::array<const FormUnit*, 10> units = {
    &xxd_unit,    &hexdump_unit,     &od_unit,      &lone_offset_unit, &od_characters_unit,
    &set_in_unit, &other_tools_unit, &listing_unit, &xxd_plain_unit,   &pairs_unit,
};

}  // namespace

Bid reads(DumpForm form, Parsed parsed, unsigned radices) {
    return {Bid::Kind::reads, form, DumpReader::First::none, std::move(parsed), radices};
}

Bid refuses(std::string_view token, std::string what) {
    return {Bid::Kind::refuses, DumpForm::unknown, DumpReader::First::none, bad(token, std::move(what)), 0};
}

std::span<const FormUnit* const> form_table() noexcept {
    return units;
}

const FormUnit& unit_of(DumpForm form) noexcept {
    for (const FormUnit* unit : units) {
        if (unit->form == form) {
            return *unit;
        }
    }
    // A form with no row in the table gets the hex pairs unit.
    return pairs_unit;
}

Bid classify(std::string_view line, std::vector<std::uint8_t>& bytes) {
    if (surely_pairs(line)) {
        return reads(DumpForm::plain, {});
    }
    Bid first;
    for (const FormUnit* unit : units) {
        // Units that only refuse, and hex pairs, have no say once another form has bid.
        if (first.kind != Bid::Kind::none && (unit->form == DumpForm::unknown || unit->form == DumpForm::plain)) {
            continue;
        }
        // The units share `bytes`, so afterwards it need not hold what the winner read.
        Bid bid = unit->bid(line, bytes);
        if (bid.kind == Bid::Kind::none) {
            continue;
        }
        if (first.kind == Bid::Kind::none) {
            // A refusal or hex pairs in first place is final: no later unit is asked.
            if (bid.kind == Bid::Kind::refuses || bid.form == DumpForm::plain) {
                return bid;
            }
            // From here on, a later refusal or a second bid for the same form leaves this one
            // standing.
            first = std::move(bid);
        } else if (bid.form != first.form && bid.kind != Bid::Kind::refuses) {
            return refuses(trimmed(line), "a line of " + std::string(unit_of(first.form).name) + "'s dump and of " +
                                              std::string(unit->name) + "'s, which read it differently");
        }
    }
    return first;
}

}  // namespace neldec_records::dump
