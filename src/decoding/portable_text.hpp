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

}  // namespace neldec::inline v2::detail
