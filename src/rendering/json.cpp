#include "json.hpp"

#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace neldec_rendering {
namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is
// not one (a stray continuation byte, an overlong or cut sequence, a
// surrogate or a code point beyond U+10FFFF).
std::size_t utf8_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void append_escape(std::string& out, unsigned char c) {
    constexpr std::string_view digits = "0123456789abcdef";
    out += "\\u00";
    out += digits[c >> 4U];
    out += digits[c & 0xFU];
}

}  // namespace

void append_json_number(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's shortest text, which every C++ library (the browser's
    // included) writes the same.
    out += neldec::shortest_text(value).view();
}

void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The fewest significant digits that read back as the same double.
    std::array<char, 32> text{};
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text.data(), text.size(), "%.*g", digits, value);
        if (std::strtod(text.data(), nullptr) == value) {
            break;
        }
    }
    out += text.data();
}

namespace {

void append_text(JsonObject& o, std::string_view name, std::string_view value) {
    append_json_string(o.key(name), value);
}

void append_bool(JsonObject& o, std::string_view name, bool value) {
    o.key(name) += value ? "true" : "false";
}

void append_int(JsonObject& o, std::string_view name, std::int64_t value) {
    append_json_number(o.key(name), value);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            append_escape(out, c);
        } else if (c >= 0x80) {
            const std::size_t length = utf8_length(text);
            if (length == 0) {
                append_escape(out, c);
            } else {
                out.append(text.substr(0, length));
                text.remove_prefix(length);
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        text.remove_prefix(1);
    }
    out += '"';
}

void append_json_number(std::string& out, std::int64_t value) {
    std::array<char, 24> text{};
    auto* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    out.append(text.data(), end);
}

std::string hex_text(neldec::Encoding e) {
    std::array<char, 6> text{};
    neldec::write_hex_bytes(text.data(), e);
    return {text.data(), text.size()};
}

std::string explanation_json(const neldec::Explanation& x) {
    std::string out;
    JsonObject o(out);
    append_text(o, "encoding", hex_text(x.encoding));
    append_bool(o, "valid", x.valid);
    std::string& fields = o.key("fields");
    fields += '[';
    for (const neldec::FieldExplanation& f : x.fields) {
        if (&f != x.fields.data()) {
            fields += ',';
        }
        JsonObject field(out);
        append_text(field, "name", f.name);
        append_int(field, "high_bit", f.high_bit);
        append_int(field, "low_bit", f.low_bit);
        std::string bits;
        for (int bit = f.high_bit - f.low_bit; bit >= 0; --bit) {
            bits += (f.bits >> static_cast<unsigned>(bit) & 1U) != 0 ? '1' : '0';
        }
        append_text(field, "bits", bits);
        append_text(field, "meaning", f.meaning);
        append_bool(field, "looked_at", f.looked_at);
        field.close();
    }
    out += ']';
    std::array<char, 4> word{};
    neldec::write_hex_byte(neldec::write_hex_byte(word.data(), static_cast<std::uint8_t>(x.mantissa_word >> 8U)),
                           static_cast<std::uint8_t>(x.mantissa_word & 0xFFU));
    append_text(o, "mantissa_word", std::string_view(word.data(), word.size()));
    append_int(o, "mantissa", x.mantissa);
    append_int(o, "base", x.base);
    append_int(o, "exponent", x.exponent);
    if (x.valid) {
        append_json_number(o.key("value"), x.value);
        append_text(o, "exact_product", x.exact_product.view());
        append_text(o, "exact", x.exact.view());
        append_text(o, "shortest", x.shortest.view());
        append_text(o, "fixed", x.fixed.view());
        append_text(o, "rounding_error", x.rounding_error.view());
        append_bool(o, "is_exact", x.is_exact);
        append_json_number(o.key("relative_error"), x.relative_error);
        for (const auto& [name, n] : {std::pair{"below", &x.below}, std::pair{"above", &x.above}}) {
            std::string& at = o.key(name);
            if (!n->exists) {
                at += "null";
                continue;
            }
            JsonObject neighbour(out);
            append_json_number(neighbour.key("value"), n->value);
            append_text(neighbour, "encoding", hex_text(n->encoding));
            append_text(neighbour, "shortest", n->shortest.view());
            neighbour.close();
        }
    } else {
        for (const std::string_view name : {"value", "exact_product", "exact", "shortest", "fixed", "rounding_error",
                                            "is_exact", "relative_error", "below", "above"}) {
            o.key(name) += "null";
        }
    }
    append_text(o, "neldec_line", x.neldec_line.view());
    o.close();
    return out;
}

}  // namespace neldec_rendering
