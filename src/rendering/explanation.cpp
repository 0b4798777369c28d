/*
 * Turns the library's explanation of three bytes into display texts, then lays those out as plain
 * text or JSON. explanation_rows does the composing, and the three writers below it all start from
 * its result, so a wording changed there reaches each output that prints that row.
 * explanation_json takes only the binary digits from the rows and reads the other members from the
 * explanation itself. The rows hold string views as well as strings, so the explanation they were
 * made from should stay alive while they are used.
 */
#include "explanation.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <version>

#include "hex.hpp"
#include "json.hpp"

namespace neldec_rendering {
namespace {

constexpr std::string_view not_looked_at = ", not looked at";
constexpr std::string_view no_value = "none: the value is invalid";

// The control byte is the first of the three, bits 23 to 16.
constexpr int control_byte_first_bit = 16;

// Walks from bit width - 1 down to bit 0, so leading zeros are kept and bits above the width are
// dropped: 29 in width 5 gives "11101", 5 in width 4 gives "0101".
std::string binary(unsigned bits, int width) {
    std::string text;
    for (int bit = width - 1; bit >= 0; --bit) {
        text += (bits >> static_cast<unsigned>(bit) & 1U) != 0 ? '1' : '0';
    }
    return text;
}

// The offset moves a field's position in the control byte to its position in the whole 24-bit
// record: bits 4 to 0 with offset 16 give "20-16". A one-bit field takes the singular prefix and a
// single number.
std::string bit_span(int high, int low, std::string_view one, std::string_view many, int offset) {
    if (high == low) {
        return std::string(one) + std::to_string(high + offset);
    }
    return std::string(many) + std::to_string(high + offset) + "-" + std::to_string(low + offset);
}

// "+3.97e-08": three significant digits, signed.
std::string relative_text(double error) {
    std::array<char, 32> text{};
#if defined(__cpp_lib_to_chars)
    // std::to_chars writes a minus sign but no plus, so the plus is put in first and the digits
    // follow it.
    char* first = text.data();
    if (error > 0) {
        *first++ = '+';
    }
    const std::to_chars_result written =
        std::to_chars(first, text.data() + text.size(), error, std::chars_format::general, 3);
    // No terminating null is written; the end pointer alone gives the length.
    return {text.data(), written.ptr};
#else
    // The browser's C++ library has no floating-point std::to_chars; its
    // printf gives the same digits.
    const int size = std::snprintf(text.data(), text.size(), "%+.3g", error);
    return {text.data(), static_cast<std::size_t>(size)};
#endif
}

std::string neighbour_text(const neldec::NeighbourExplanation& n) {
    if (!n.exists) {
        return "none";
    }
    return std::string(n.shortest.view()) + " (" + hex_text(n.encoding, " ") + ")";
}

// The IEEE-754 single behind the value. (The browser's C++ library has no
// std::bit_cast.)
std::uint32_t float_bits(const neldec::Explanation& x) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof x.value);
    std::memcpy(&bits, &x.value, sizeof bits);
    return bits;
}

// The same in hex: "3D3851EC".
std::string float_hex(const neldec::Explanation& x) {
    const std::uint32_t bits = float_bits(x);
    // Upper half first: 0x3D3851EC is written as "3D38" and then "51EC", each padded to four
    // digits.
    return hex_word(static_cast<std::uint16_t>(bits >> 16U)) + hex_word(static_cast<std::uint16_t>(bits & 0xFFFFU));
}

}  // namespace

// Fills the rows for valid and invalid values alike. Bytes, fields, bits, mantissa and neldec's
// line are set in both cases; the value rows and float texts depend on x.valid.
ExplanationRows explanation_rows(const neldec::Explanation& x, std::string_view mantissa_note) {
    ExplanationRows rows;
    rows.bytes = hex_text(x.encoding, " ");
    rows.forms = {rows.bytes, hex_text(x.encoding, ""), hex_text(x.encoding, ", ", "0x"), "neldec " + rows.bytes};
    // The two halves of the byte are spelled apart: 7D gives 0111 from the shift and 1101 from the
    // mask.
    rows.control = hex_byte(x.encoding.control) + " = " + binary(x.encoding.control >> 4U, 4) + " " +
                   binary(x.encoding.control & 0xFU, 4);
    for (std::size_t i = 0; i < x.fields.size(); ++i) {
        const neldec::FieldExplanation& f = x.fields[i];
        // The width comes from the field's own span, high - low + 1, so the digits line up with
        // the bit range shown beside them.
        rows.fields[i] = {f.name,
                          bit_span(f.high_bit, f.low_bit, "bit ", "bits ", 0),
                          bit_span(f.high_bit, f.low_bit, "", "", control_byte_first_bit),
                          binary(f.bits, f.high_bit - f.low_bit + 1),
                          std::string(f.meaning) + std::string(f.looked_at ? "" : not_looked_at),
                          f.looked_at};
    }
    // Each bit starts as a mantissa bit, high from 8 up and low below, and a control field
    // overrides that when it covers the bit. Bit 20 becomes control bit 4 and falls in the field
    // spanning 4-0. Bit 15 becomes -1, which is below the lowest bit of a byte, so it keeps
    // "high". Index 23 - bit puts bit 23 first.
    for (int bit = 23; bit >= 0; --bit) {
        std::string_view field = bit >= 8 ? "high" : "low";
        for (const neldec::FieldExplanation& f : x.fields) {
            if (bit - control_byte_first_bit <= f.high_bit && bit - control_byte_first_bit >= f.low_bit) {
                field = f.name;
            }
        }
        rows.bit_fields[static_cast<std::size_t>(23 - bit)] = field;
        rows.bit_names[static_cast<std::size_t>(23 - bit)] = field == "high"  ? "mantissa high byte"
                                                             : field == "low" ? "mantissa low byte"
                                                                              : field;
    }
    rows.binary = binary(x.encoding.control, 8) + " " + binary(x.encoding.high, 8) + " " + binary(x.encoding.low, 8);
    const std::string mantissa = std::to_string(x.mantissa);
    // Relies on the sign field being the first in x.fields; reordering them would make this text
    // wrong.
    const bool is_signed = x.fields[0].bits != 0;
    rows.mantissa = hex_word(x.mantissa_word) + " = " + mantissa + (is_signed ? " (signed" : " (unsigned") +
                    (mantissa_note.empty() ? "" : ", ") + std::string(mantissa_note) + ")" +
                    std::string(x.valid ? "" : not_looked_at);
    const std::string none(no_value);
    // Every row begins with the invalid text, so an invalid value still has six labelled rows. The
    // assignments below replace the texts by index and must follow this order.
    rows.values = {{
        {"product", "exact product", none},
        {"exact", "stored float", none},
        {"error", "rounding error", none},
        {"shortest", "shortest text", none},
        {"below", "next below", none},
        {"above", "next above", none},
    }};
    if (x.valid) {
        rows.values[0].text = mantissa + " x " + std::to_string(x.base) + "^" + std::to_string(x.exponent) + " = " +
                              std::string(x.exact_product.view());
        rows.values[1].text = x.exact.view();
        rows.values[2].text = std::string(x.rounding_error.view()) +
                              (x.is_exact ? " (exact)" : " (relative " + relative_text(x.relative_error) + ")");
        rows.values[3].text = x.shortest.view();
        rows.values[4].text = neighbour_text(x.below);
        rows.values[5].text = neighbour_text(x.above);
        // For an invalid value this is skipped and both float texts stay empty.
        const std::uint32_t bits = float_bits(x);
        rows.float_hex = "0x" + float_hex(x);
        // Cuts the 32 bits into 1, 8 and 23: 0x3D3851EC gives sign 0, exponent 01111010, and the
        // fraction from the low 23 bits.
        rows.float_binary =
            binary(bits >> 31U, 1) + " " + binary(bits >> 23U & 0xFFU, 8) + " " + binary(bits & 0x7FFFFFU, 23);
    }
    rows.neldec_line = x.neldec_line.view();
    return rows;
}

std::string explanation_text(const neldec::Explanation& x, std::string_view mantissa_note) {
    const ExplanationRows rows = explanation_rows(x, mantissa_note);
    const auto column = [](std::string text, std::size_t width) {
        // Pads to the width, but leaves at least one space after a text that fills or exceeds it,
        // so a long name shifts its line instead of being cut or joined to the next column.
        text.resize(std::max(width, text.size() + 1), ' ');
        return text;
    };
    std::string text = "control " + rows.control + "\n";
    for (const FieldRow& f : rows.fields) {
        text +=
            "  " + column(f.bit_range, 10) + column(std::string(f.name), 17) + column(f.digits, 7) + f.meaning + "\n";
    }
    text += "mantissa " + rows.mantissa + "\n";
    // The rows do hold texts for an invalid value, but they are left out here along with their
    // blank line.
    if (x.valid) {
        text += "\n";
        for (const ValueRow& row : rows.values) {
            text += column(std::string(row.label), 16) + row.text + "\n";
        }
    }
    text += "\n" + column("neldec prints", 16) + std::string(rows.neldec_line) + "\n";
    return text;
}

std::string explanation_json(const neldec::Explanation& x) {
    const ExplanationRows rows = explanation_rows(x);
    std::string out;
    JsonObject o(out);
    o.text("encoding", hex_text(x.encoding, "")).boolean("valid", x.valid);
    // Nested writers append to the same string as o, so an array or object has to be closed before
    // o adds its next member.
    JsonArray fields(o.key("fields"));
    for (std::size_t i = 0; i < x.fields.size(); ++i) {
        const neldec::FieldExplanation& f = x.fields[i];
        JsonObject(fields.item())
            .text("name", f.name)
            .number("high_bit", f.high_bit)
            .number("low_bit", f.low_bit)
            .text("bits", rows.fields[i].digits)
            .text("meaning", f.meaning)
            .boolean("looked_at", f.looked_at)
            .close();
    }
    fields.close();
    o.text("mantissa_word", hex_word(x.mantissa_word))
        .number("mantissa", x.mantissa)
        .number("base", x.base)
        .number("exponent", x.exponent);
    if (x.valid) {
        o.number("value", x.value)
            .text("float_bits", float_hex(x))
            .text("exact_product", x.exact_product.view())
            .text("exact", x.exact.view())
            .text("shortest", x.shortest.view())
            .text("fixed", x.fixed.view())
            .text("rounding_error", x.rounding_error.view())
            .boolean("is_exact", x.is_exact)
            .number("relative_error", x.relative_error);
        // The pairs hold pointers, so the neighbours are read in place and not copied.
        for (const auto& [name, n] : {std::pair{"below", &x.below}, std::pair{"above", &x.above}}) {
            if (!n->exists) {
                o.null(name);
                continue;
            }
            JsonObject(o.key(name))
                .number("value", n->value)
                .text("encoding", hex_text(n->encoding, ""))
                .text("shortest", n->shortest.view())
                .close();
        }
    } else {
        // These names repeat the members of the valid branch in the same order, so a reader finds
        // the same keys either way. A member added to one branch belongs in the other too.
        for (const std::string_view name : {"value", "float_bits", "exact_product", "exact", "shortest", "fixed",
                                            "rounding_error", "is_exact", "relative_error", "below", "above"}) {
            o.null(name);
        }
    }
    o.text("neldec_line", x.neldec_line.view());
    o.close();
    return out;
}

// Unlike explanation_json, this writes the composed display texts, so an invalid value shows as
// "none: the value is invalid" in the value members and as empty strings for the two float texts,
// not as null.
std::string explanation_rows_json(const neldec::Explanation& x) {
    const ExplanationRows rows = explanation_rows(x);
    std::string out;
    JsonObject o(out);
    o.text("spaced", rows.bytes);
    JsonArray forms(o.key("forms"));
    for (const std::string& form : rows.forms) {
        forms.text(form);
    }
    forms.close();
    JsonArray bytes(o.key("bytes"));
    for (const std::uint8_t byte : {x.encoding.control, x.encoding.high, x.encoding.low}) {
        bytes.text(hex_byte(byte));
    }
    bytes.close();
    JsonArray fields(o.key("fields"));
    for (const FieldRow& f : rows.fields) {
        // Each field is an array without names, so the order of these elements is what a reader
        // depends on.
        JsonArray(fields.item())
            .text(f.name)
            .text(f.record_bits)
            .text(f.digits)
            .text(f.meaning)
            .boolean(f.looked_at)
            .close();
    }
    fields.close();
    const std::array<std::uint8_t, 3> held = {x.encoding.control, x.encoding.high, x.encoding.low};
    JsonArray bits(o.key("bits"));
    for (int bit = 23; bit >= 0; --bit) {
        // Bits count down from the first byte, so the index is reversed: bit 23 gives 2 - 2 = 0,
        // the control byte, bit 15 gives 1 and bit 7 gives 2. The remainder by 8 is then the
        // position inside that byte.
        const unsigned byte = held[static_cast<std::size_t>(2 - bit / 8)];
        JsonObject(bits.item())
            .number("bit", bit)
            .boolean("on", (byte >> static_cast<unsigned>(bit % 8) & 1U) != 0)
            .text("field", rows.bit_fields[static_cast<std::size_t>(23 - bit)])
            .text("name", rows.bit_names[static_cast<std::size_t>(23 - bit)])
            .close();
    }
    bits.close();
    o.text("binary", rows.binary).text("control", rows.control).text("mantissa", rows.mantissa);
    o.text("float_hex", rows.float_hex).text("float_binary", rows.float_binary);
    for (const ValueRow& row : rows.values) {
        // The row keys become member names of the outer object, so they must not clash with the
        // names written around them.
        o.text(row.key, row.text);
    }
    o.text("neldec", rows.neldec_line);
    o.close();
    return out;
}

}  // namespace neldec_rendering
