#pragma once

// The library's texts written in integer arithmetic alone. Where the C++
// library converts floats with std::to_chars, the public calls use it, as it
// is faster; elsewhere (the browser's build) they use these, which the
// tests hold to std::to_chars for every decodable value.
#include <neldec/number_text.hpp>

namespace neldec::inline v2::detail {

[[nodiscard]] NumberText portable_fixed_text(float value) noexcept;
[[nodiscard]] NumberText portable_shortest_text(float value) noexcept;
[[nodiscard]] NumberText portable_exact_text(float value) noexcept;

// Writes the fixed text of a finite float at `out`, which has room for 43
// characters, and returns its end: in 32-bit integer arithmetic alone, with
// no double and no table, as the small build writes it.
[[nodiscard]] char* write_small_fixed(char* out, float value) noexcept;

}  // namespace neldec::inline v2::detail
