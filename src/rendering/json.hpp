#pragma once

// JSON for the programs and the page: strings escaped, numbers written so
// that they read back as the same float, and the one rendering of an
// explanation that nelfp explain --json and the page both give.
#include <neldec/explanation.hpp>
#include <neldec/three_byte_value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace neldec_rendering {

// Appends `text` as a quoted JSON string. ", \ and control bytes are
// escaped; bytes that are not UTF-8 are written as \u00XX (their Latin-1
// reading), so the line always parses.
void append_json_string(std::string& out, std::string_view text);

// Appends a JSON number: the shortest text that reads back as the same
// float or double ("0.045", "6.5535e+19"); null for NaN and infinities,
// which JSON has no numbers for.
void append_json_number(std::string& out, float value);
void append_json_number(std::string& out, double value);
void append_json_number(std::string& out, std::int64_t value);

// The members of one object, in the order they are added:
//   JsonObject o(out); o.key("valid"); out += "true"; ... o.close();
// The caller appends each value right after its key.
struct JsonObject {
    std::string& out;
    bool first = true;

    explicit JsonObject(std::string& text) : out(text) {
        out += '{';
    }
    std::string& key(std::string_view name) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_json_string(out, name);
        out += ':';
        return out;
    }
    void close() const {
        out += '}';
    }
};

// "7D002D".
[[nodiscard]] std::string hex_text(neldec::Encoding e);

// The explanation as one JSON object, with the struct's members under their
// own names:
//   {"encoding":"7D002D","valid":true,
//    "fields":[{"name":"signed_mantissa","high_bit":7,"low_bit":7,"bits":"0",
//               "meaning":"unsigned mantissa, 0 to 65535","looked_at":true},...],
//    "mantissa_word":"002D","mantissa":45,"base":10,"exponent":-3,
//    "value":0.045,"exact_product":"0.045","exact":"0.04500000178813934326171875",
//    "shortest":"0.045","fixed":"0.05","rounding_error":"+0.00000000178813934326171875",
//    "is_exact":false,"relative_error":3.97364298502604e-08,
//    "below":{"value":0.044,"encoding":"7D002C","shortest":"0.044"},"above":{...},
//    "neldec_line":"The answer is 0.05"}
// A field's bits are its binary digits. For an invalid value, value and the
// members after it up to neldec_line are null; a missing neighbour is null.
[[nodiscard]] std::string explanation_json(const neldec::Explanation& x);

}  // namespace neldec_rendering
