// The names of the library's choices, for command lines, forms and modules.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace neldec::inline v2 {
namespace {

constexpr std::array<std::string_view, 6> byte_order_names = {"chl", "clh", "hlc", "lhc", "hcl", "lch"};
constexpr std::array<std::string_view, 4> rounding_names = {"nearest", "down", "up", "toward_zero"};
constexpr std::array<std::string_view, 4> rounding_meanings = {
    "the nearest value; exactly halfway, the one nearer zero",
    "the largest value at or below the number",
    "the smallest value at or above the number",
    "the nearest value on the side of zero: down for a positive number, up for a negative one",
};
constexpr std::array<std::string_view, 3> text_format_names = {"fixed", "shortest", "exact"};

template <typename Enum, std::size_t size>
std::string_view name_in(const std::array<std::string_view, size>& names, Enum value) noexcept {
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view{};
}

template <typename Enum, std::size_t size>
bool find_in(const std::array<std::string_view, size>& names, std::string_view name, Enum& value) noexcept {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            value = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view name_of(ByteOrder order) noexcept {
    return name_in(byte_order_names, order);
}

bool byte_order_named(std::string_view name, ByteOrder& order) noexcept {
    return find_in(byte_order_names, name, order);
}

std::string_view name_of(Rounding rounding) noexcept {
    return name_in(rounding_names, rounding);
}

std::string_view meaning_of(Rounding rounding) noexcept {
    return name_in(rounding_meanings, rounding);
}

bool rounding_named(std::string_view name, Rounding& rounding) noexcept {
    return find_in(rounding_names, name, rounding);
}

std::string_view name_of(TextFormat format) noexcept {
    return name_in(text_format_names, format);
}

bool text_format_named(std::string_view name, TextFormat& format) noexcept {
    return find_in(text_format_names, name, format);
}

}  // namespace neldec::inline v2
