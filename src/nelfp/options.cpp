#include "options.hpp"

#include <charconv>
#include <string>

#include "command_line.hpp"
#include "output.hpp"

namespace nelfp {

bool parse_text_format(std::string_view command, std::string_view text, neldec::TextFormat& format) {
    if (neldec::text_format_named(text, format)) {
        return true;
    }
    usage_error(command, {"invalid format '", shown(text), "' (fixed, shortest or exact)"});
    return false;
}

bool parse_byte_order(std::string_view command, std::string_view text, neldec::ByteOrder& order) {
    if (neldec::byte_order_named(text, order)) {
        return true;
    }
    usage_error(command, {"invalid byte order '", shown(text), "' (chl, clh, hlc, lhc, hcl or lch)"});
    return false;
}

bool parse_rounding(std::string_view command, std::string_view text, neldec::Rounding& rounding) {
    if (neldec::rounding_named(text == "toward-zero" ? "toward_zero" : text, rounding)) {
        return true;
    }
    usage_error(command, {"invalid rounding '", shown(text), "' (nearest, down, up or toward-zero)"});
    return false;
}

bool parse_number(std::string_view command, std::string_view option, std::string_view text, std::uint64_t least,
                  std::uint64_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc{} && end == text.data() + text.size() && number >= least) {
        return true;
    }
    usage_error(command,
                {"invalid ", option, " '", shown(text), "' (a whole number, at least ", std::to_string(least), ")"});
    return false;
}

}  // namespace nelfp
