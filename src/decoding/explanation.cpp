/*
 * Takes an encoding apart into its bit fields, mantissa, base and exponent, then adds the decoded
 * value, its texts, its rounding error and the decodable values on either side. The raw parts are
 * filled in for every encoding, but the rest only once the valid bit is seen to be set. The
 * helpers build the fixed-size texts and the neighbours' entries.
 */
#include <neldec/explanation.hpp>

#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "exact_decimal.hpp"

namespace neldec::inline v2 {
namespace {

// The exponent field's meaning for each of its 32 bit patterns.
constexpr std::array<std::string_view, 32> exponent_meanings = {
    "0 (five-bit two's complement)",   "1 (five-bit two's complement)",   "2 (five-bit two's complement)",
    "3 (five-bit two's complement)",   "4 (five-bit two's complement)",   "5 (five-bit two's complement)",
    "6 (five-bit two's complement)",   "7 (five-bit two's complement)",   "8 (five-bit two's complement)",
    "9 (five-bit two's complement)",   "10 (five-bit two's complement)",  "11 (five-bit two's complement)",
    "12 (five-bit two's complement)",  "13 (five-bit two's complement)",  "14 (five-bit two's complement)",
    "15 (five-bit two's complement)",  "-16 (five-bit two's complement)", "-15 (five-bit two's complement)",
    "-14 (five-bit two's complement)", "-13 (five-bit two's complement)", "-12 (five-bit two's complement)",
    "-11 (five-bit two's complement)", "-10 (five-bit two's complement)", "-9 (five-bit two's complement)",
    "-8 (five-bit two's complement)",  "-7 (five-bit two's complement)",  "-6 (five-bit two's complement)",
    "-5 (five-bit two's complement)",  "-4 (five-bit two's complement)",  "-3 (five-bit two's complement)",
    "-2 (five-bit two's complement)",  "-1 (five-bit two's complement)",
};

// Joins a and b in the text's own array. The copies check no bounds, so both together must fit in
// chars.
NumberText text(std::string_view a, std::string_view b = {}) noexcept {
    NumberText t{};
    auto* const end = std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), t.chars.begin()));
    t.size = static_cast<std::size_t>(end - t.chars.begin());
    return t;
}

// An empty optional means that there is no decodable value on that side, and gives an entry marked
// absent with zeros and an empty text.
NeighbourExplanation neighbour(const std::optional<float>& value) noexcept {
    if (!value) {
        return {false, 0.0F, {0, 0, 0}, text("")};
    }
    // The encoding is dereferenced unchecked, so the value must be a decodable one, as those from
    // next_decodable_below() and next_decodable_above() are.
    return {true, *value, *canonical_encoding(*value), shortest_text(*value)};
}

}  // namespace

Explanation explain(Encoding e) noexcept {
    const ControlFields fields = read_control_byte(e.control);
    const bool valid = fields.valid;
    Explanation x{};
    x.encoding = e;
    x.valid = valid;
    // Each field's last member says whether it counts: without the valid bit only that bit itself
    // does. The exponent's value is the raw pattern and its meaning the signed number: control
    // byte 0x7F gives 31 here, explained as -1.
    x.fields = {{
        {"signed_mantissa", 7, 7, fields.signed_mantissa ? 1U : 0U,
         fields.signed_mantissa ? "signed mantissa, -32768 to 32767" : "unsigned mantissa, 0 to 65535", valid},
        {"valid", 6, 6, valid ? 1U : 0U, valid ? "valid: the value is decoded" : "invalid: nothing else is looked at",
         true},
        {"decimal_base", 5, 5, fields.decimal_base ? 1U : 0U, fields.decimal_base ? "base 10" : "base 2", valid},
        {"exponent", 4, 0, e.control & unsigned{control_byte::exponent},
         exponent_meanings[e.control & unsigned{control_byte::exponent}], valid},
    }};
    x.mantissa_word = mantissa_word(e);
    x.mantissa = read_mantissa(e);
    x.base = fields.decimal_base ? 10 : 2;
    x.exponent = fields.exponent;
    // What follows describes a decoded value, so an invalid encoding keeps the initial state of
    // those members.
    if (!valid) {
        x.neldec_line = text("Data Is Invalid!");
        return x;
    }
    x.value = decode(e).value;
    x.exact_product = exact_product_text(e);
    x.exact = exact_text(x.value);
    x.shortest = shortest_text(x.value);
    x.fixed = fixed_text(x.value);
    const NumberText error = rounding_error_text(e);
    // Exactness is read from the error's text, not from the double product below, which may itself
    // be rounded.
    x.is_exact = error.view() == "0";
    x.rounding_error = error;
    if (!x.is_exact) {
        const double product = static_cast<double>(x.mantissa) * detail::scales[e.control & detail::scale_bits];
        // A zero product is exact and never gets here, so the division is sound. For 1 * 10^-1 the
        // float is about 0.1000000015, a relative error of about 1.5e-8.
        x.relative_error = (static_cast<double>(x.value) - product) / product;
    }
    x.below = neighbour(next_decodable_below(x.value));
    x.above = neighbour(next_decodable_above(x.value));
    x.neldec_line = text("The answer is ", x.fixed.view());
    return x;
}

}  // namespace neldec::inline v2
