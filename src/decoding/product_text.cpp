// The exact product mantissa * base ^ exponent of three bytes, and the
// stored float's difference from it.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "decimal_difference.hpp"
#include "exact_decimal.hpp"
#include "text_writer.hpp"

namespace neldec::inline v2 {
namespace {

using detail::Combination;
using detail::Decimal;
using detail::exact_decimal;
using detail::Output;
using detail::Writer;

// mantissa * base ^ exponent as a decimal, exactly.
Decimal exact_product(std::uint8_t control, std::uint16_t word, bool& negative) noexcept {
    const ControlFields fields = read_control_byte(control);
    const std::int32_t mantissa = read_mantissa(control, word);
    const int exponent = fields.exponent;
    // Taken from the mantissa, so a zero mantissa is never negative and its product gets no minus
    // sign.
    negative = mantissa < 0;
    const auto magnitude = static_cast<std::uint32_t>(std::abs(mantissa));
    if (!fields.decimal_base) {
        // At most 16 significant bits: a float, exactly.
        return exact_decimal(std::ldexp(static_cast<double>(magnitude), exponent));
    }
    // Negative powers of ten have no exact double, so the digits come from the integer mantissa
    // and the exponent only moves the point.
    Decimal d{};
    std::array<char, 8> reversed{};
    int count = 0;
    // Division yields the lowest digit first, hence the reversal below: 45 gives '5', then '4'. A
    // zero mantissa leaves no digits.
    for (std::uint32_t rest = magnitude; rest != 0; rest /= 10) {
        reversed[static_cast<std::size_t>(count++)] = static_cast<char>('0' + rest % 10);
    }
    for (int i = 0; i < count; ++i) {
        d.digits[static_cast<std::size_t>(i)] = reversed[static_cast<std::size_t>(count - 1 - i)];
    }
    d.count = count;
    // The point stands before the first digit: for 7D 00 2D, two digits and exponent -3 give -1,
    // so 0.45 * 10^-1 = 0.045.
    d.exponent = count + exponent;
    normalize(d);
    return d;
}

}  // namespace

NumberText exact_product_text(std::uint8_t control, std::uint16_t word) noexcept {
    bool negative = false;
    const Decimal product = exact_product(control, word, negative);
    Writer out;
    write_plain(out, negative, product);
    return out.text;
}

NumberText rounding_error_text(std::uint8_t control, std::uint16_t word) noexcept {
    bool negative = false;
    const Decimal product = exact_product(control, word, negative);
    // The valid bit is forced on so that the bytes decode as a record whatever that bit was; the
    // word is passed high byte first.
    const float value = decode_three_byte_value(control | control_byte::valid, word >> 8U, word & 0xFFU).value;
    const Decimal stored = exact_decimal(value);
    NumberText text{};
    Output out{text.chars.data(), text.chars.data() + text.chars.size()};
    Combination c;
    bool below = false;
    // Both numbers take the mantissa's sign, so the result is the signed difference, stored minus
    // product, and not one of magnitudes. A false return means they are equal, written as a bare
    // 0.
    if (difference_of(negative, placed(stored), negative, placed(product), c, below)) {
        // Signed either way, as every difference the library writes is.
        out.put(below ? '-' : '+');
        put_exactly(out, c, true);
    } else {
        out.put('0');
    }
    text.size = static_cast<std::size_t>(out.at - text.chars.data());
    return text;
}

// Splits the encoding into control byte and mantissa word, so both forms give the same text.
NumberText exact_product_text(Encoding e) noexcept {
    return exact_product_text(e.control, mantissa_word(e));
}

NumberText rounding_error_text(Encoding e) noexcept {
    return rounding_error_text(e.control, mantissa_word(e));
}

}  // namespace neldec::inline v2
