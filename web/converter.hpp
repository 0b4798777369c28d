#pragma once

// What the converter page shows, as JSON texts made from the library alone:
// the page's module and the native fixture that its test checks it against
// both call these.
#include <neldec/three_byte_value.hpp>

#include <string>
#include <string_view>

namespace neldec_web {

// The names the page's controls offer, as the library spells them: the
// rounding modes with what each means, the text formats and the byte orders.
[[nodiscard]] std::string names_json();

// Everything about three bytes: the library's explanation, and the 24 bits
// with their numbers and fields, for the page to render.
[[nodiscard]] std::string explain_json(neldec::Encoding encoding);

// The three bytes in any of the forms people paste ("7D002D", "7D 00 2D",
// "0x7D 0x00 0x2D", "7D,00,2D", "#7D002D", with a line end or blanks
// around), or why the text is none of them: status "incomplete" when more
// digits would make it three bytes ("7D 0"), else "not_bytes".
[[nodiscard]] std::string read_bytes_json(std::string_view text);

// One byte typed into its own box: one or two hex digits, else -1.
[[nodiscard]] int read_byte(std::string_view text);

// A number's encoding under the rounding of that name: the chosen value, its
// canonical encoding and all the others, its exact difference from the
// number, whether a number that is not zero went to 0, and what the
// rounding means; or, for a text that is no number yet
// ("1e", "-") or none at all, what is wrong with it. Blanks and tabs around
// the number are left out, as nelfp encode leaves them.
[[nodiscard]] std::string encode_json(std::string_view typed, std::string_view rounding_name);

// The three bytes with one field set, as {"ok":true,"values":[c,h,l]}, or
// why not, as encode_json says it. `field` is "sign" (the signed_mantissa
// bit, 0 or 1), "base" (2 or 10), "exponent" (-16 to 15) or "mantissa" (as
// the sign bit reads it); `text` its new value in decimal, or empty for the
// value it has, and `step` added to it (for the base: 2 and 10 are one step
// apart). The other fields and bits are kept.
[[nodiscard]] std::string field_json(neldec::Encoding encoding, std::string_view field, std::string_view text,
                                     int step);

}  // namespace neldec_web
