#pragma once

// The bits of one value as another type, for C++ libraries that lack
// std::bit_cast (the browser build's).
#include <cstring>
#include <type_traits>

namespace neldec::inline v2::detail {

template <typename To, typename From>
[[nodiscard]] To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace neldec::inline v2::detail
