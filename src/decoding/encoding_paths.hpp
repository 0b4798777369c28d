#pragma once

// The encoder's slow path on its own, for the fuzzer and the tests to hold
// the fast one to: every comparison that its magnitude's approximation does
// not settle is made digit by digit, with no shortcut through a correctly
// rounded double or wide integers.
#include <neldec/three_byte_encoding.hpp>

#include <string_view>

namespace neldec::inline v2::detail {

[[nodiscard]] EncodeResult encode_by_digits(std::string_view number, Rounding rounding) noexcept;

}  // namespace neldec::inline v2::detail
