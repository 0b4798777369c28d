#pragma once

// value - number for two decimal texts, exactly, as a text for people.
#include <string>
#include <string_view>

namespace nelfp {

// Both texts follow [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?,
// and neither lies on the other side of zero, as an encoded value never does
// from its number.
// The result is signed ("+0.0000000017881393432617187", "-1e-999999999999",
// "0"), written out plainly unless that would be long; only when the two
// lie thousands of places apart is it rounded, and then it starts with "~".
[[nodiscard]] std::string decimal_difference(std::string_view value, std::string_view number);

}  // namespace nelfp
