#include "converter.hpp"

#include <neldec/explanation.hpp>
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "json.hpp"
#include "rendering/json.hpp"

namespace neldec_web {
namespace {

using json::Array;
using json::Object;

std::string hex(neldec::Encoding e, char separator = '\0') {
    std::array<char, 8> text{};
    const char* end = neldec::write_hex_bytes(text.data(), e, separator);
    return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::string hex(std::uint8_t byte) {
    std::array<char, 2> text{};
    neldec::write_hex_byte(text.data(), byte);
    return {text.data(), text.size()};
}

std::string bits_of(unsigned value, int count) {
    std::string bits;
    for (int bit = count - 1; bit >= 0; --bit) {
        bits += (value >> static_cast<unsigned>(bit) & 1U) != 0 ? '1' : '0';
    }
    return bits;
}

// The field each of the 24 bits belongs to, from bit 23 down.
std::string bits_array(const neldec::Explanation& x) {
    const std::array<std::uint8_t, 3> bytes = {x.encoding.control, x.encoding.high, x.encoding.low};
    Array bits;
    for (int bit = 23; bit >= 0; --bit) {
        std::string_view field = bit >= 8 ? "high" : "low";
        if (bit >= 16) {
            for (const neldec::FieldExplanation& f : x.fields) {
                if (bit - 16 <= f.high_bit && bit - 16 >= f.low_bit) {
                    field = f.name;
                }
            }
        }
        const unsigned byte = bytes[static_cast<std::size_t>(2 - bit / 8)];
        bits.add(Object{}
                     .number("bit", bit)
                     .boolean("on", (byte >> static_cast<unsigned>(bit % 8) & 1U) != 0)
                     .text("field", field)
                     .done());
    }
    return bits.done();
}

std::string relative(double error) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "relative %+.3g", error);
    return text.data();
}

std::string neighbour_text(const neldec::NeighbourExplanation& n) {
    return n.exists ? std::string(n.shortest.view()) + " (" + hex(n.encoding, ' ') + ")" : "none";
}

// The lines the page shows, each made here so that the page only places them.
std::string view_object(const neldec::Explanation& x) {
    const std::string mantissa = std::to_string(x.mantissa);
    const std::string as_read = "0x" + hex(x.encoding.high) + hex(x.encoding.low) + " = " + mantissa +
                                (x.fields[0].bits != 0 ? " (signed)" : " (unsigned)");
    Array fields;
    for (const neldec::FieldExplanation& f : x.fields) {
        const std::string bits = bits_of(f.bits, f.high_bit - f.low_bit + 1);
        const std::string numbers = f.high_bit == f.low_bit
                                        ? std::to_string(16 + f.high_bit)
                                        : std::to_string(16 + f.high_bit) + "\u2013" + std::to_string(16 + f.low_bit);
        std::string meaning(f.meaning);
        if (f.name == "exponent") {
            meaning += ": " + std::to_string(x.exponent);
        }
        fields.add(Array{}
                       .add(json::quoted(f.name))
                       .add(json::quoted(numbers))
                       .add(json::quoted(bits))
                       .add(json::quoted(f.looked_at ? meaning : meaning + " (not looked at)"))
                       .add(f.looked_at ? "true" : "false")
                       .done());
    }
    // The bytes in the forms people paste them in, for the page's copy buttons.
    const std::string spaced = hex(x.encoding, ' ');
    const std::string c_form =
        "0x" + hex(x.encoding.control) + ", 0x" + hex(x.encoding.high) + ", 0x" + hex(x.encoding.low);
    Object view;
    view.text("spaced", spaced)
        .add("forms", Array{}
                          .add(json::quoted(spaced))
                          .add(json::quoted(hex(x.encoding)))
                          .add(json::quoted(c_form))
                          .add(json::quoted("neldec " + spaced))
                          .done())
        .add("fields", fields.done())
        .add("bytes", Array{}
                          .add(json::quoted(hex(x.encoding.control)))
                          .add(json::quoted(hex(x.encoding.high)))
                          .add(json::quoted(hex(x.encoding.low)))
                          .done())
        .add("bits", bits_array(x));
    if (!x.valid) {
        constexpr std::string_view none = "none: the value is invalid";
        return view.text("mantissa", as_read + ", not looked at")
            .text("product", none)
            .text("exact", none)
            .text("error", none)
            .text("shortest", none)
            .text("below", "none")
            .text("above", "none")
            .done();
    }
    return view.text("mantissa", as_read)
        .text("product", mantissa + " \u00D7 " + std::to_string(x.base) + "^" + std::to_string(x.exponent) + " = " +
                             std::string(x.exact_product.view()))
        .text("exact", x.exact.view())
        .text("error", std::string(x.rounding_error.view()) +
                           (x.is_exact ? " (exact)" : " (" + relative(x.relative_error) + ")"))
        .text("shortest", x.shortest.view())
        .text("below", neighbour_text(x.below))
        .text("above", neighbour_text(x.above))
        .done();
}

std::string failure(std::string_view status, std::string_view message) {
    return Object{}.text("status", status).text("message", message).done();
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
    Array roundings;
    for (int i = 0;; ++i) {
        const auto rounding = static_cast<neldec::Rounding>(i);
        if (neldec::name_of(rounding).empty()) {
            break;
        }
        roundings.add(
            Object{}.text("name", neldec::name_of(rounding)).text("meaning", neldec::meaning_of(rounding)).done());
    }
    Array formats;
    for (int i = 0; !neldec::name_of(static_cast<neldec::TextFormat>(i)).empty(); ++i) {
        formats.add(json::quoted(neldec::name_of(static_cast<neldec::TextFormat>(i))));
    }
    Array orders;
    for (int i = 0; !neldec::name_of(static_cast<neldec::ByteOrder>(i)).empty(); ++i) {
        orders.add(json::quoted(neldec::name_of(static_cast<neldec::ByteOrder>(i))));
    }
    return Object{}
        .add("roundings", roundings.done())
        .add("formats", formats.done())
        .add("byte_orders", orders.done())
        .done();
}

std::string explain_json(neldec::Encoding encoding) {
    const neldec::Explanation x = neldec::explain(encoding);
    return Object{}.add("explanation", neldec_rendering::explanation_json(x)).add("view", view_object(x)).done();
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
    if (e) {
        return Object{}
            .boolean("ok", true)
            .text("status", "ok")
            .add(
                "values",
                Array{}.add(std::to_string(e->control)).add(std::to_string(e->high)).add(std::to_string(e->low)).done())
            .done();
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
    return Object{}
        .boolean("ok", false)
        .text("status", unfinished ? "incomplete" : "not_bytes")
        .text("message", unfinished ? "not finished: three bytes are six hex digits"
                                    : "three bytes are six hex digits, as 7D002D, 7D 00 2D, 0x7D 0x00 0x2D or 7D,00,2D")
        .done();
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
    neldec::Rounding rounding{};
    if (!neldec::rounding_named(rounding_name, rounding)) {
        return failure("error", "unknown rounding");
    }
    const neldec::EncodeResult result = neldec::encode(number, rounding);
    if (result.status == neldec::EncodeStatus::not_a_number) {
        return not_a_number(number, rounding);
    }
    if (result.status == neldec::EncodeStatus::out_of_range) {
        return failure("out_of_range", "out of range for rounding " + std::string(rounding_name) +
                                           ": the values run from -32768e15 to 65535e15");
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    const std::size_t count = neldec::encodings_of(result.value, encodings);
    Array list;
    for (std::size_t i = 0; i < count && i < encodings.size(); ++i) {
        list.add(json::quoted(hex(encodings[i], ' ')));
    }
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
    return Object{}
        .text("status", "ok")
        .text("rounding", neldec::name_of(rounding))
        .text("meaning", neldec::meaning_of(rounding))
        .text("exact", chosen.exact.view())
        .text("shortest", chosen.shortest.view())
        .text("bytes", hex(result.encoding, ' '))
        .add("encodings", list.done())
        .text("difference", difference_text)
        .boolean("difference_exact", exact)
        .boolean("nonzero_as_zero", nonzero_as_zero)
        .text("difference_shown",
              exact ? std::string(difference_text)
                    : std::string(difference_text) + " (a bound: the exact difference has more digits than are shown)")
        .done();
}

}  // namespace neldec_web
