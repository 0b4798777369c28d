#pragma once

// Every fact about three bytes that a person is shown, made by one call, for
// nelfp explain, the page and the Python module to render.
#include <array>
#include <cstdint>
#include <string_view>

#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2 {

// One field of the control byte.
struct FieldExplanation {
    std::string_view name;  // "signed_mantissa", "valid", "decimal_base", "exponent"
    int high_bit;           // the field's bits in the control byte: 7-7, 6-6, 5-5, 4-0
    int low_bit;
    unsigned bits;             // the field's bits as they stand: 0 or 1, or 0-31 for the exponent
    std::string_view meaning;  // whole: "signed mantissa, -32768 to 32767", "base 10",
                               // "-3 (five-bit two's complement)"
    bool looked_at;            // false for every field but valid when the value is invalid
};

// A decodable value next to the explained one.
struct NeighbourExplanation {
    bool exists;  // false beyond the ends of the range
    float value;
    Encoding encoding;  // its canonical encoding
    NumberText shortest;
};

struct Explanation {
    Encoding encoding;
    bool valid;
    // Bits 7, 6, 5 and 4-0, in that order.
    std::array<FieldExplanation, 4> fields;
    // The fields as read. They are filled for an invalid value too, which
    // decode() does not look at.
    std::uint16_t mantissa_word;
    std::int32_t mantissa;  // signed or unsigned, as bit 7 says
    int base;               // 2 or 10
    int exponent;           // -16 to 15
    // The rest only for a valid value: decode()'s float and its texts,
    // the exact product mantissa * base ^ exponent before rounding, and the
    // float minus the product.
    float value;
    NumberText exact_product;   // "0.045"
    NumberText exact;           // "0.04500000178813934326171875"
    NumberText shortest;        // "0.045"
    NumberText fixed;           // "0.05", what neldec prints after "The answer is "
    NumberText rounding_error;  // "+0.00000000178813934326171875" or "0": signed, every digit
    bool is_exact;              // the float is the product itself
    double relative_error;      // (float - product) / product; 0 when exact or the product is 0
    NeighbourExplanation below;
    NeighbourExplanation above;
    // The line neldec prints after its banner: "The answer is 0.05" or
    // "Data Is Invalid!".
    NumberText neldec_line;
};

[[nodiscard]] Explanation explain(Encoding e) noexcept;

}  // namespace neldec::inline v2
