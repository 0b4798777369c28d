/*
 * Turns the text of an option's argument into a value, or reports a usage error and returns false.
 * The five parsers of names differ only in the lookup function and the list of names they hand to
 * parse_name, so a new name belongs in the record policy and not here. parse_number stands apart
 * and reads a whole decimal number with a lower bound.
 */
#include "options.hpp"

#include <charconv>
#include <string>

#include "command_line.hpp"
#include "output.hpp"

namespace nelfp {

namespace {

// Reads a name by the policy's `named`, or says which names there are.
template <typename Choice>
bool parse_name(std::string_view command, std::string_view what, std::string_view text, std::string_view list,
                bool (*named)(std::string_view, Choice&) noexcept, Choice& choice) {
    // Choice is deduced from the lookup function and the variable together, so a lookup for one
    // enumeration cannot be paired with a variable of another.
    if (named(text, choice)) {
        return true;
    }
    usage_error(command, {neldec_records::unknown_name(what, shown(text), list)});
    return false;
}

}  // namespace

bool parse_text_format(std::string_view command, std::string_view text, neldec::TextFormat& format) {
    return parse_name(command, "format", text, neldec_records::text_format_list(), neldec_records::text_format_named,
                      format);
}

bool parse_byte_order(std::string_view command, std::string_view text, neldec::ByteOrder& order) {
    return parse_name(command, "byte order", text, neldec_records::byte_order_list(), neldec_records::byte_order_named,
                      order);
}

bool parse_rounding(std::string_view command, std::string_view text, neldec::Rounding& rounding) {
    return parse_name(command, "rounding", text, neldec_records::rounding_list(), neldec_records::rounding_named,
                      rounding);
}

bool parse_invalid_records(std::string_view command, std::string_view text, neldec_records::InvalidRecords& mode) {
    return parse_name(command, "mode", text, neldec_records::invalid_records_list(),
                      neldec_records::invalid_records_named, mode);
}

bool parse_offset_radix(std::string_view command, std::string_view text, neldec_records::OffsetRadix& radix) {
    return parse_name(command, "radix", text, neldec_records::offset_radix_list, neldec_records::offset_radix_named,
                      radix);
}

bool parse_number(std::string_view command, std::string_view option, std::string_view text, std::uint64_t least,
                  std::uint64_t& number) {
    // from_chars takes no leading space, no plus sign and, for an unsigned type, no minus sign.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // All three tests are needed: the first refuses empty text and overflow, the second trailing
    // text, the third a number below least. For 12x the conversion succeeds and leaves 12 in
    // number, but end stops at the x, so number counts only when the result is true.
    if (error == std::errc{} && end == text.data() + text.size() && number >= least) {
        return true;
    }
    usage_error(command,
                {"invalid ", option, " '", shown(text), "' (a whole number, at least ", std::to_string(least), ")"});
    return false;
}

}  // namespace nelfp
