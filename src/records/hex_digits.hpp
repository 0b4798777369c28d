#pragma once

// neldec::hex_digit_value() by table, for readers that take millions of
// digits: the branches of random digits cannot be foreseen, a load can.
#include <neldec/hex_text.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace neldec_records {

[[nodiscard]] constexpr std::array<std::int8_t, 256> hex_digit_table() noexcept {
    std::array<std::int8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c) {
        values[c] = static_cast<std::int8_t>(neldec::hex_digit_value(static_cast<char>(c)));
    }
    return values;
}

inline constexpr std::array<std::int8_t, 256> hex_digit_values = hex_digit_table();

// The value of a hex digit, or -1.
[[nodiscard]] inline int hex_digit(char c) noexcept {
    return hex_digit_values[static_cast<unsigned char>(c)];
}

}  // namespace neldec_records
