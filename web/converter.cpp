#include "converter.hpp"

#include <neldec/neldec.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace neldec_web {
namespace {

std::string hex_bytes(std::uint8_t control, std::uint8_t high, std::uint8_t low) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%02X%02X%02X", control, high, low);
    return text.data();
}

std::string hex_bytes(const neldec::Encoding& e) {
    return hex_bytes(e.control, e.high, e.low);
}

// A JSON string, quoted, with whatever the user typed escaped.
std::string quoted(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned char>(c));
            json += escape.data();
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// Members of one JSON object, in order.
struct Object {
    std::string json = "{";

    Object& add(std::string_view name, std::string_view value_json) {
        if (json.size() > 1) {
            json += ',';
        }
        json.append(quoted(name)).append(":").append(value_json);
        return *this;
    }
    Object& text(std::string_view name, std::string_view value) {
        return add(name, quoted(value));
    }
    std::string done() {
        return json + "}";
    }
};

std::string field(std::string_view name, std::string_view bits, std::string_view meaning) {
    return Object{}.text("name", name).text("bits", bits).text("meaning", meaning).done();
}

std::string neighbour(const std::optional<float>& value) {
    if (!value) {
        return "null";
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    static_cast<void>(neldec::encodings_of(*value, encodings));
    return Object{}.text("text", neldec::shortest_text(*value).view()).text("bytes", hex_bytes(encodings[0])).done();
}

std::string relative_error(float value, std::int32_t mantissa, const neldec::ControlFields& fields,
                           std::string_view error) {
    if (error == "0") {
        return "exact";
    }
    const double product = mantissa * std::pow(fields.decimal_base ? 10.0 : 2.0, fields.exponent);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "relative %+.3g", (static_cast<double>(value) - product) / product);
    return text.data();
}

}  // namespace

std::string explain_json(std::uint8_t control, std::uint8_t high, std::uint8_t low) {
    const neldec::ControlFields fields = neldec::read_control_byte(control);
    const neldec::DecodeResult result = neldec::decode_three_byte_value(control, high, low);
    Object answer;
    answer.text("bytes", hex_bytes(control, high, low)).add("valid", result.valid ? "true" : "false");
    if (!result.valid) {
        answer.add("fields", "[" + field("valid", "0", "invalid: nothing else is looked at") + "]");
        return answer.text("neldec", "Data Is Invalid!").done();
    }
    const auto word = static_cast<std::uint16_t>(high << 8U | low);
    const std::int32_t mantissa = neldec::read_mantissa(control, word);
    std::string exponent_bits;
    for (int bit = 4; bit >= 0; --bit) {
        exponent_bits += (control >> static_cast<unsigned>(bit) & 1U) != 0 ? '1' : '0';
    }
    answer.add(
        "fields",
        "[" +
            field("signed_mantissa", fields.signed_mantissa ? "1" : "0",
                  fields.signed_mantissa ? "signed mantissa, -32768 to 32767" : "unsigned mantissa, 0 to 65535") +
            "," + field("valid", "1", "valid: the value is decoded") + "," +
            field("decimal_base", fields.decimal_base ? "1" : "0", fields.decimal_base ? "base 10" : "base 2") + "," +
            field("exponent", exponent_bits, std::to_string(fields.exponent)) + "]");

    const std::string error(neldec::rounding_error_text(control, word).view());
    const std::string sign = error.starts_with("-") || error == "0" ? "" : "+";
    return answer
        .text("mantissa", "0x" + hex_bytes(control, high, low).substr(2) + " = " + std::to_string(mantissa) +
                              (fields.signed_mantissa ? " (signed)" : " (unsigned)"))
        .text("product", std::to_string(mantissa) + " \u00D7 " + (fields.decimal_base ? "10" : "2") + "^" +
                             std::to_string(fields.exponent) + " = " +
                             std::string(neldec::exact_product_text(control, word).view()))
        .text("exact", neldec::exact_text(result.value).view())
        .text("error", sign + error + " (" + relative_error(result.value, mantissa, fields, error) + ")")
        .text("shortest", neldec::shortest_text(result.value).view())
        .text("neldec", "The answer is " + std::string(neldec::fixed_text(result.value).view()))
        .add("below", neighbour(neldec::next_decodable_below(result.value)))
        .add("above", neighbour(neldec::next_decodable_above(result.value)))
        .done();
}

std::string encode_json(std::string_view number, int rounding) {
    if (rounding < 0 || rounding > 3) {
        return Object{}.text("status", "error").text("message", "unknown rounding").done();
    }
    const neldec::EncodeResult result =
        neldec::encode_three_byte_value(number, static_cast<neldec::Rounding>(rounding));
    if (result.status == neldec::EncodeStatus::not_a_number) {
        return Object{}.text("status", "not_a_number").text("message", "not a decimal number").done();
    }
    if (result.status == neldec::EncodeStatus::out_of_range) {
        return Object{}
            .text("status", "out_of_range")
            .text("message", "out of range for this rounding: the values run from -32768e15 to 65535e15")
            .done();
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    const std::size_t count = neldec::encodings_of(result.value, encodings);
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "" : ",") + quoted(hex_bytes(encodings[i]));
    }
    return Object{}
        .text("status", "ok")
        .text("exact", neldec::exact_text(result.value).view())
        .text("shortest", neldec::shortest_text(result.value).view())
        .text("bytes", hex_bytes(result.encoding))
        .add("encodings", list + "]")
        .done();
}

}  // namespace neldec_web
