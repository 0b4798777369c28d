#include "converter.hpp"

#include <neldec/explanation.hpp>
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "records/record_policy.hpp"
#include "rendering/explanation.hpp"
#include "rendering/hex.hpp"
#include "rendering/json.hpp"

namespace neldec_web {
namespace {

using neldec_rendering::JsonArray;
using neldec_rendering::JsonObject;

std::string failure(std::string_view status, std::string_view message) {
    std::string json;
    JsonObject(json).text("status", status).text("message", message).close();
    return json;
}

// The character at `at`, whole even when it takes several UTF-8 bytes.
std::string_view character_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.substr(at, size);
}

// Why a text is no number, or that it is one not yet finished: it is
// unfinished when one more digit would make it a number ("-", ".", "1e",
// "1e+"), which the library's own grammar decides.
std::string not_a_number(std::string_view number, neldec::Rounding rounding) {
    if (number.empty()) {
        return failure("empty", "type a decimal number, such as 0.045 or -1.5e3");
    }
    const std::string one_more = std::string(number) + "0";
    if (neldec::encode(one_more, rounding).status != neldec::EncodeStatus::not_a_number) {
        return failure("incomplete", number.find_first_of("eE") != std::string_view::npos
                                         ? "not finished: the exponent needs its digits"
                                         : "not finished: a number needs a digit");
    }
    const char* const first = number.data();
    const neldec::EncodeCharsResult prefix = neldec::encode_from_chars(first, first + number.size(), rounding);
    const auto at = static_cast<std::size_t>(prefix.ptr - first);
    if (at >= number.size()) {
        return failure("not_a_number", "not a decimal number");
    }
    // A number stops at the first character that cannot continue it.
    return failure("not_a_number", "not a decimal number: \"" + std::string(character_at(number, at)) +
                                       "\" at character " + std::to_string(at + 1) + " does not belong");
}

}  // namespace

std::string names_json() {
    std::string json;
    JsonObject names(json);
    JsonArray roundings(names.key("roundings"));
    for (const neldec::Rounding rounding : neldec::roundings) {
        JsonObject(roundings.item())
            .text("name", neldec::name_of(rounding))
            .text("meaning", neldec::meaning_of(rounding))
            .close();
    }
    roundings.close();
    JsonArray formats(names.key("formats"));
    for (const neldec::TextFormat format : neldec::text_formats) {
        formats.text(neldec::name_of(format));
    }
    formats.close();
    JsonArray orders(names.key("byte_orders"));
    for (const neldec::ByteOrder order : neldec::byte_orders) {
        orders.text(neldec::name_of(order));
    }
    orders.close();
    names.close();
    return json;
}

std::string explain_json(neldec::Encoding encoding) {
    const neldec::Explanation x = neldec::explain(encoding);
    std::string json;
    JsonObject(json)
        .json("explanation", neldec_rendering::explanation_json(x))
        .json("view", neldec_rendering::explanation_rows_json(x))
        .close();
    return json;
}

std::string read_bytes_json(std::string_view text) {
    // A line copied from a terminal brings its line end, one from an
    // address bar its '#'.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    text = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    const std::optional<neldec::Encoding> e = neldec::read_encoding(text);
    std::string json;
    JsonObject answer(json);
    if (e) {
        answer.boolean("ok", true).text("status", "ok");
        JsonArray(answer.key("values")).number(e->control).number(e->high).number(e->low).close();
        answer.close();
        return json;
    }
    // Unfinished when more digits, and blanks between them, would make it
    // three bytes: "7", "7D 0", "0x7D,".
    bool unfinished = text.empty();
    for (const std::string_view digits : {"", "0", "00", "000", "0000", "00000", "000000"}) {
        for (const std::string_view rest : {"", " 00", " 00 00"}) {
            const std::string completed = std::string(text).append(digits).append(rest);
            unfinished = unfinished || neldec::read_encoding(completed).has_value();
        }
    }
    answer.boolean("ok", false)
        .text("status", unfinished ? "incomplete" : "not_bytes")
        .text("message", unfinished ? "not finished: three bytes are six hex digits"
                                    : "three bytes are six hex digits, as 7D002D, 7D 00 2D, 0x7D 0x00 0x2D or 7D,00,2D")
        .close();
    return json;
}

int read_byte(std::string_view text) {
    if (text.empty() || text.size() > 2) {
        return -1;
    }
    int byte = 0;
    for (const char c : text) {
        const int digit = neldec::hex_digit_value(c);
        if (digit < 0) {
            return -1;
        }
        byte = byte * 16 + digit;
    }
    return byte;
}

std::string encode_json(std::string_view number, std::string_view rounding_name) {
    neldec::Rounding named_rounding{};
    const std::optional<neldec::Rounding> named =
        neldec_records::rounding_named(rounding_name, named_rounding) ? std::optional(named_rounding) : std::nullopt;
    if (!named) {
        return failure("error",
                       neldec_records::unknown_name("rounding", rounding_name, neldec_records::rounding_list()));
    }
    const neldec::Rounding rounding = *named;
    const neldec::EncodeResult result = neldec::encode(number, rounding);
    if (result.status == neldec::EncodeStatus::not_a_number) {
        return not_a_number(number, rounding);
    }
    if (result.status == neldec::EncodeStatus::out_of_range) {
        return failure("out_of_range", "out of range for rounding " + std::string(rounding_name) +
                                           ": the values run from " +
                                           std::string(neldec::shortest_text(neldec::most_negative_value).view()) +
                                           " to " + std::string(neldec::shortest_text(neldec::largest_value).view()));
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    const std::size_t count = neldec::encodings_of(result.value, encodings);
    // A difference of more digits than this is shown as the library's bound.
    std::array<char, 512> difference{};
    const neldec::DifferenceResult written =
        neldec::write_difference(difference.data(), difference.data() + difference.size(), result.value, number);
    const std::string_view difference_text =
        written.ec == std::errc{}
            ? std::string_view(difference.data(), static_cast<std::size_t>(written.ptr - difference.data()))
            : std::string_view("unknown");
    const bool exact = written.ec == std::errc{} && written.exact;
    // Zero, from a number that the difference shows is not zero.
    const bool nonzero_as_zero = result.value == 0 && written.ec == std::errc{} && !(exact && difference_text == "0");
    const neldec::Explanation chosen = neldec::explain(result.encoding);
    std::string json;
    JsonObject answer(json);
    answer.text("status", "ok")
        .text("rounding", neldec::name_of(rounding))
        .text("meaning", neldec::meaning_of(rounding))
        .text("exact", chosen.exact.view())
        .text("shortest", chosen.shortest.view())
        .text("bytes", neldec_rendering::hex_text(result.encoding, " "));
    JsonArray list(answer.key("encodings"));
    for (std::size_t i = 0; i < count && i < encodings.size(); ++i) {
        list.text(neldec_rendering::hex_text(encodings[i], " "));
    }
    list.close();
    answer.text("difference", difference_text)
        .boolean("difference_exact", exact)
        .boolean("nonzero_as_zero", nonzero_as_zero)
        .text("difference_shown",
              exact ? std::string(difference_text)
                    : std::string(difference_text) + " (a bound: the exact difference has more digits than are shown)")
        .close();
    return json;
}

}  // namespace neldec_web
