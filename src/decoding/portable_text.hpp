#pragma once

// The library's texts written in integer arithmetic alone. Where the C++
// library converts floats with std::to_chars, the public calls use it, as it
// is faster; elsewhere (the browser's build) they use these, which the
// tests hold to std::to_chars for every decodable value.
#include <neldec/number_text.hpp>

#include <charconv>
#include <cstddef>

namespace neldec::inline v2::detail {

[[nodiscard]] NumberText portable_fixed_text(float value) noexcept;
[[nodiscard]] NumberText portable_shortest_text(float value) noexcept;
[[nodiscard]] NumberText portable_exact_text(float value) noexcept;

// The longest fixed text of a float: a sign, 39 digits, ".", two.
inline constexpr std::size_t longest_fixed_text = 43;

// Writes the fixed text of a finite float at `out`, which has room for
// longest_fixed_text characters, and returns its end: in 32-bit integer
// arithmetic alone, with no double and no table, as the small build writes
// it.
[[nodiscard]] char* write_small_fixed(char* out, float value) noexcept;

// to_chars(first, last, value, TextFormat::fixed), which a caller of the
// fixed text alone calls so as to link no other text.
[[nodiscard]] std::to_chars_result fixed_to_chars(char* first, char* last, float value) noexcept;

}  // namespace neldec::inline v2::detail
