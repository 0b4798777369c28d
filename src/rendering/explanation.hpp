#pragma once

// The explanation of three bytes as people are shown it: each field with its
// bits and meaning, the mantissa, the exact product, the stored float and
// its error, the neighbours and neldec's line. nelfp explain, its --json,
// the page and the Python module render these and compose nothing.
#include <neldec/explanation.hpp>

#include <array>
#include <string>
#include <string_view>

namespace neldec_rendering {

// One field of the control byte.
struct FieldRow {
    std::string_view name;    // the library's: "exponent"
    std::string bit_range;    // its bits in the control byte: "bit 7", "bits 4-0"
    std::string record_bits;  // the same bits numbered 23 to 0 across the three bytes: "23", "20-16"
    std::string digits;       // its bits as they stand: "11101"
    std::string meaning;      // the library's meaning, and ", not looked at" when it is not
    bool looked_at = false;
};

// One line of what the value is, under its label.
struct ValueRow {
    std::string_view key;    // "product", "exact", "error", "shortest", "below", "above"
    std::string_view label;  // "exact product", "stored float", ...
    std::string text;        // "45 x 10^-3 = 0.045"; "none: the value is invalid" for an invalid value
};

struct ExplanationRows {
    std::string bytes;  // "7D 00 2D"
    // The bytes in the forms people paste them in: "7D 00 2D", "7D002D",
    // "0x7D, 0x00, 0x2D" and the command "neldec 7D 00 2D".
    std::array<std::string, 4> forms;
    std::string control;  // "7D = 0111 1101"
    std::array<FieldRow, 4> fields;
    // The field each of the 24 bits belongs to, bit 23 first: a field's
    // name for the control byte's, "high" and "low" for the mantissa's.
    std::array<std::string_view, 24> bit_fields;
    // The same fields as people read them, bit 23 first: a field's name, or
    // "mantissa high byte" and "mantissa low byte".
    std::array<std::string_view, 24> bit_names;
    std::string binary;    // the 24 bits: "01111101 00000000 00101101"
    std::string mantissa;  // "002D = 45 (unsigned)", and ", not looked at" for an invalid value
    // The exact product, the stored float, the rounding error with the
    // relative error ("+0.00000000178813934326171875 (relative +3.97e-08)",
    // "0 (exact)"), the shortest text, the values below and above with
    // their canonical bytes ("0.044999 (7A AF C7)", "none").
    std::array<ValueRow, 6> values;
    std::string_view neldec_line;  // "The answer is 0.05", "Data Is Invalid!"
    // The IEEE-754 single behind the value, "0x3D3851EC", and its bits as
    // sign, exponent and fraction, "0 01111010 01110000101000111101100";
    // empty for an invalid value.
    std::string float_hex;
    std::string float_binary;
};

// The rows of an explanation. `mantissa_note`, when not empty, says where
// the mantissa came from and is added inside its parentheses: "(signed,
// from 1FF x 100 + 2345 modulo 10000)".
[[nodiscard]] ExplanationRows explanation_rows(const neldec::Explanation& x, std::string_view mantissa_note = {});

// nelfp explain's text, its lines from "control" to "neldec prints", each
// row under its label:
//   control 7D = 0111 1101
//     bit 7     signed_mantissa  0      unsigned mantissa, 0 to 65535
//     ...
//   mantissa 002D = 45 (unsigned)
//
//   exact product   45 x 10^-3 = 0.045
//   ...
//
//   neldec prints   The answer is 0.05
// An invalid value has no value rows.
[[nodiscard]] std::string explanation_text(const neldec::Explanation& x, std::string_view mantissa_note = {});

// The explanation as one JSON object, with the struct's members under their
// own names:
//   {"encoding":"7D002D","valid":true,
//    "fields":[{"name":"signed_mantissa","high_bit":7,"low_bit":7,"bits":"0",
//               "meaning":"unsigned mantissa, 0 to 65535","looked_at":true},...],
//    "mantissa_word":"002D","mantissa":45,"base":10,"exponent":-3,
//    "value":0.045,"float_bits":"3D3851EC","exact_product":"0.045","exact":"0.04500000178813934326171875",
//    "shortest":"0.045","fixed":"0.05","rounding_error":"+0.00000000178813934326171875",
//    "is_exact":false,"relative_error":3.973642988726785e-08,
//    "below":{"value":0.044999,"encoding":"7AAFC7","shortest":"0.044999"},"above":{...},
//    "neldec_line":"The answer is 0.05"}
// A field's bits are its binary digits, its meaning the library's;
// float_bits is the IEEE-754 single of value, in hex. For an
// invalid value, value and the members after it up to neldec_line are
// null; a missing neighbour is null.
[[nodiscard]] std::string explanation_json(const neldec::Explanation& x);

// The rows as one JSON object, for the page to place:
//   {"spaced":"7D 00 2D","forms":["7D 00 2D","7D002D","0x7D, 0x00, 0x2D","neldec 7D 00 2D"],
//    "bytes":["7D","00","2D"],
//    "fields":[[name, record_bits, digits, meaning, looked_at],...],
//    "bits":[{"bit":23,"on":false,"field":"signed_mantissa","name":"signed_mantissa"},...,
//            {"bit":15,"on":false,"field":"high","name":"mantissa high byte"},...],
//    "binary":"01111101 00000000 00101101",
//    "control":"7D = 0111 1101","mantissa":"002D = 45 (unsigned)",
//    "float_hex":"0x3D3851EC","float_binary":"0 01111010 01110000101000111101100",
//    "product":"45 x 10^-3 = 0.045","exact":...,"error":...,"shortest":...,
//    "below":...,"above":...,"neldec":"The answer is 0.05"}
[[nodiscard]] std::string explanation_rows_json(const neldec::Explanation& x);

}  // namespace neldec_rendering
