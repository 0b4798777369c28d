#pragma once

// Option arguments shared by the commands, read by the library's names;
// each reports its own usage error.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <cstdint>
#include <string_view>

namespace nelfp {

[[nodiscard]] bool parse_text_format(std::string_view command, std::string_view text, neldec::TextFormat& format);
[[nodiscard]] bool parse_byte_order(std::string_view command, std::string_view text, neldec::ByteOrder& order);
// The library's names; toward-zero is taken for toward_zero too.
[[nodiscard]] bool parse_rounding(std::string_view command, std::string_view text, neldec::Rounding& rounding);
// A decimal count of at least `least`.
[[nodiscard]] bool parse_number(std::string_view command, std::string_view option, std::string_view text,
                                std::uint64_t least, std::uint64_t& number);

}  // namespace nelfp
