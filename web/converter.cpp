/*
 * Answers conversion requests as JSON text: a decimal number into its three-byte encodings, typed
 * hex into bytes, an encoding into its explanation, and a change to one field of an encoding into
 * new bytes. The neldec library does the parsing and arithmetic, while this code sorts bad input
 * into statuses, so that a half-typed entry is told apart from a wrong one. Bytes are written as
 * the numbers control, high, low in that order, both after reading hex and after a field change.
 * Each call works from its arguments alone and keeps no state between calls.
 */
#include "converter.hpp"

#include <neldec/explanation.hpp>
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "records/record_policy.hpp"
#include "records/text.hpp"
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
    // The cast matters where char is signed: the lead byte 0xC3 would otherwise be negative,
    // compare below 0xC0 and count as one byte. With it, 0xC3 gives 2 and 0xE2 gives 3. A stray
    // continuation byte counts as 1, and substr shortens the result when the text ends inside a
    // character.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.substr(at, size);
}

// Why a text is no number, or that it is one not yet finished: it is
// unfinished when one more digit would make it a number ("-", ".", "1e",
// "1e+"), which the library's own grammar decides.
// `skipped` is the count of blanks taken off its front, so that a character
// is counted as typed.
std::string not_a_number(std::string_view number, std::size_t skipped, neldec::Rounding rounding) {
    if (number.empty()) {
        return failure("empty", "type a decimal number, such as 0.045 or -1.5e3");
    }
    // The added digit turns "1e+" into "1e+0", which is a number, while "12x" becomes "12x0",
    // which still is not. Any status but not_a_number will do, so a number that would be out of
    // range also counts as unfinished here.
    const std::string one_more = std::string(number) + "0";
    if (neldec::encode(one_more, rounding).status != neldec::EncodeStatus::not_a_number) {
        return failure("incomplete", number.find_first_of("eE") != std::string_view::npos
                                         ? "not finished: the exponent needs its digits"
                                         : "not finished: a number needs a digit");
    }
    const char* const first = number.data();
    // Parsing as a prefix gives the place where the number stops. For "12x" typed after two
    // blanks, at is 2 and skipped is 2, so the message names character 5.
    const neldec::EncodeCharsResult prefix = neldec::encode_from_chars(first, first + number.size(), rounding);
    const auto at = static_cast<std::size_t>(prefix.ptr - first);
    // character_at reads the byte at this index, so a parse that stopped at the very end has no
    // character to name and gets the plain message.
    if (at >= number.size()) {
        return failure("not_a_number", "not a decimal number");
    }
    // A number stops at the first character that cannot continue it.
    return failure("not_a_number", "not a decimal number: \"" + std::string(character_at(number, at)) +
                                       "\" at character " + std::to_string(skipped + at + 1) + " does not belong");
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
    // The array must be closed before the next key is written, because the nested writers all
    // build the one string. The object itself is closed last.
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
    // Explained once and rendered twice, so both members describe the same result. They are added
    // with json() because they are JSON already and must not be quoted as strings.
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
    // For text that is all blanks first is npos, and substr(npos) would throw, hence the empty
    // view. The next line then copes with empty text, since npos + 1 wraps to 0 and gives an empty
    // view again.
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
    // Tries up to six more digits directly after the text, then up to two further bytes set off by
    // blanks. "7D 0" is completed by "0" and " 00" to "7D 00 00", and "7" by "00000" to "700000".
    // A text with a character that cannot be hex fails every trial and is reported as not_bytes.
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

// Reads one or two hex digits as a value from 0 to 255, or gives -1 for empty, longer or non-hex
// text. "7D" goes 7, then 7 * 16 + 13 = 125, and a lone "7" is 7. No prefix or blank is accepted.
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

std::string encode_json(std::string_view typed, std::string_view rounding_name) {
    neldec::Rounding named_rounding{};
    const std::optional<neldec::Rounding> named =
        neldec_records::rounding_named(rounding_name, named_rounding) ? std::optional(named_rounding) : std::nullopt;
    if (!named) {
        return failure("error",
                       neldec_records::unknown_name("rounding", rounding_name, neldec_records::rounding_list()));
    }
    const neldec::Rounding rounding = *named;
    // Blanks around a number are left out, as nelfp encode leaves them.
    const std::string_view number = neldec_records::trimmed(typed);
    // The pointers can be subtracted because the trimmed view lies inside typed. An empty view
    // need not point there, so it counts as 0.
    const std::size_t skipped = number.empty() ? 0 : static_cast<std::size_t>(number.data() - typed.data());
    const neldec::EncodeResult result = neldec::encode(number, rounding);
    if (result.status == neldec::EncodeStatus::not_a_number) {
        return not_a_number(number, skipped, rounding);
    }
    if (result.status == neldec::EncodeStatus::out_of_range) {
        return failure("out_of_range", "out of range for rounding " + std::string(rounding_name) +
                                           ": the values run from " +
                                           std::string(neldec::shortest_text(neldec::most_negative_value).view()) +
                                           " to " + std::string(neldec::shortest_text(neldec::largest_value).view()));
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    // The list is made from the rounded value, not from the typed text, so it holds the encodings
    // of what is stored. The single "bytes" member below is the one that encode chose.
    const std::size_t count = neldec::encodings_of(result.value, encodings);
    // A difference of more digits than this is shown as the library's bound.
    std::array<char, 512> difference{};
    const neldec::DifferenceResult written =
        neldec::write_difference(difference.data(), difference.data() + difference.size(), result.value, number);
    const std::string_view difference_text =
        written.ec == std::errc{}
            ? std::string_view(difference.data(), static_cast<std::size_t>(written.ptr - difference.data()))
            : std::string_view("unknown");
    // Both flags need a difference that was written successfully. A typed "0" has the exact
    // difference "0" and is not flagged as nonzero_as_zero, while a tiny number rounded to zero
    // has another difference, or only a bound, and is.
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
    // The second condition keeps the index inside the array whatever count encodings_of returns.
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

// Sets one field of an encoding from typed text, moves it by step, or does both in that order, and
// answers with the three resulting bytes. The other fields keep their bits. Input that cannot be
// applied gets a status and a message that states the field's range.
std::string field_json(neldec::Encoding e, std::string_view field, std::string_view text, int step) {
    namespace cb = neldec::control_byte;
    const neldec::ControlFields fields = neldec::read_control_byte(e.control);
    const std::string_view digits = neldec_records::trimmed(text);
    // Each field with its value now, its range and where it lies: the base
    // is counted as its bit, so that a step goes from 2 to 10 and back.
    struct Field {
        std::string_view name;
        int now;
        int low;
        int high;
        std::string_view range;
    };
    // The sign bit decides the mantissa's limits, so 40000 is accepted for an unsigned mantissa
    // and refused for a signed one.
    const bool is_signed = fields.signed_mantissa;
    const std::array<Field, 4> all = {{
        {"sign", fields.signed_mantissa ? 1 : 0, 0, 1, "the sign is 0 (an unsigned mantissa) or 1 (a signed one)"},
        {"base", fields.decimal_base ? 10 : 2, 2, 10, "the base is 2 or 10"},
        {"exponent", fields.exponent, -16, 15, "the exponent runs from -16 to 15"},
        {"mantissa", neldec::read_mantissa(e), is_signed ? -32768 : 0, is_signed ? 32767 : 65535,
         is_signed ? "a signed mantissa runs from -32768 to 32767" : "an unsigned mantissa runs from 0 to 65535"},
    }};
    const Field* const f =
        std::find_if(all.begin(), all.end(), [&](const Field& candidate) { return candidate.name == field; });
    if (f == all.end()) {
        return failure("error", "unknown field");
    }
    // Empty text leaves the present value as the start for the step: exponent 3 with step 1
    // becomes 4. With neither text nor step there is nothing to apply.
    int value = f->now;
    if (digits.empty()) {
        if (step == 0) {
            return failure("empty", std::string(f->range) + ": type one");
        }
    } else if (digits == "-") {
        return failure("incomplete", "not finished: type its digits");
    } else {
        const char* const first = digits.data();
        const char* const last = digits.data() + digits.size();
        const std::from_chars_result read = std::from_chars(first, last, value);
        // Tested first because digits too large for an int are still a whole number, only out of
        // range. The next test also compares the end pointer, since from_chars accepts "12a" and
        // stops after "12". It takes no leading plus sign either, so "+5" is refused.
        if (read.ec == std::errc::result_out_of_range) {
            return failure("out_of_range", f->range);
        }
        if (read.ec != std::errc{} || read.ptr != last) {
            return failure("not_a_number", "not a whole number: " + std::string(f->range));
        }
    }
    // Checked apart from the other fields, as low and high alone would let 3 to 9 through.
    if (f->name == "base") {
        if (value != 2 && value != 10) {
            return failure("out_of_range", f->range);
        }
        // From here value is 0 or 1 until it is turned back: base 2 with step 1 goes 0, 1, 10,
        // while base 10 with step 1 reaches 2 and is refused.
        value = value == 2 ? 0 : 1;
        value += step;
        if (value < 0 || value > 1) {
            return failure("out_of_range", f->range);
        }
        value = value == 0 ? 2 : 10;
    } else {
        value += step;
        // The limits apply to the sum of value and step, so exponent 15 with step 1 is refused and
        // 15 with step -1 gives 14.
        if (value < f->low || value > f->high) {
            return failure("out_of_range", f->range);
        }
    }
    neldec::Encoding next = e;
    const auto with = [&](std::uint8_t mask, unsigned bits) {
        // Clears the bits under the mask and then sets them from bits, which is masked too so that
        // nothing spills into neighbouring fields.
        next.control = static_cast<std::uint8_t>((next.control & ~mask) | (bits & mask));
    };
    if (f->name == "sign") {
        // Only the control byte changes, so the mantissa's 16 bits are read anew: 0xFFFE is 65534
        // unsigned and -2 signed.
        with(cb::signed_mantissa, value == 1 ? cb::signed_mantissa : 0U);
    } else if (f->name == "base") {
        with(cb::decimal_base, value == 10 ? cb::decimal_base : 0U);
    } else if (f->name == "exponent") {
        // Five-bit two's complement.
        with(cb::exponent, static_cast<unsigned>(value) & cb::exponent);
    } else {
        // The conversion wraps modulo 65536, which gives two's complement for a negative mantissa:
        // -2 becomes 0xFFFE, so high is 0xFF and low is 0xFE.
        const auto word = static_cast<std::uint16_t>(value);
        next.high = static_cast<std::uint8_t>(word >> 8U);
        next.low = static_cast<std::uint8_t>(word & 0xFFU);
    }
    std::string json;
    JsonObject answer(json);
    answer.boolean("ok", true).text("status", "ok");
    JsonArray(answer.key("values")).number(next.control).number(next.high).number(next.low).close();
    answer.close();
    return json;
}

}  // namespace neldec_web
