// The names of the library's choices, for command lines, forms and modules.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace neldec::inline v2 {
namespace {

// Converts enum choices to text and back through arrays indexed by the enumerator's numeric value,
// so no switch has to be kept in step. Going to text, a public call passes its array to name_in.
// Going back, an optional-returning lookup has find_in scan the array with spells, and the
// overload with a reference parameter unpacks that optional through found. Encode statuses and
// rounding meanings go one way only. The arrays are constant, so calls share no mutable state and
// need no order.
constexpr std::array<std::string_view, 6> byte_order_names = {"chl", "clh", "hlc", "lhc", "hcl", "lch"};
constexpr std::array<std::string_view, 4> rounding_names = {"nearest", "down", "up", "toward_zero"};
constexpr std::array<std::string_view, 4> rounding_meanings = {
    "the nearest value; exactly halfway, the one nearer zero",
    "the largest value at or below the number",
    "the smallest value at or above the number",
    "the nearest value on the side of zero: down for a positive number, up for a negative one",
};
constexpr std::array<std::string_view, 3> text_format_names = {"fixed", "shortest", "exact"};
constexpr std::array<std::string_view, 3> encode_status_names = {"ok", "not_a_number", "out_of_range"};

// Each list of values is 0, 1, 2, ..., with a name for each value.
template <typename Enum, std::size_t size>
constexpr bool names_each(const std::array<Enum, size>& values,
                          [[maybe_unused]] const std::array<std::string_view, size>& names) {
    // Both arrays share the one size parameter, so lists of different lengths fail to compile
    // before this loop is evaluated.
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<std::size_t>(values[i]) != i) {
            return false;
        }
    }
    return true;
}
// Indexing by value and casting an index back both rest on this check. It covers lengths and
// values, not wording: two names swapped within an array would still compile, so their order must
// follow the enumerators.
static_assert(names_each(byte_orders, byte_order_names) && names_each(roundings, rounding_names) &&
              names_each(roundings, rounding_meanings) && names_each(text_formats, text_format_names) &&
              names_each(encode_statuses, encode_status_names));

template <typename Enum, std::size_t size>
std::string_view name_in(const std::array<std::string_view, size>& names, Enum value) noexcept {
    const auto index = static_cast<std::size_t>(value);
    // A value outside the list, such as one cast from an arbitrary integer, gives an empty view
    // instead of a read past the array.
    return index < names.size() ? names[index] : std::string_view{};
}

// A name as given is the library's, or its spelling with a hyphen for each
// underscore, as command lines write it (toward-zero).
constexpr bool spells(std::string_view library, std::string_view given) noexcept {
    // Equal lengths keep the indexing of both views in range and stop a prefix from matching.
    if (library.size() != given.size()) {
        return false;
    }
    for (std::size_t i = 0; i < library.size(); ++i) {
        // The hyphen is accepted in the given text only, and case matters: "toward-zero" matches
        // "toward_zero" at index 6, "Up" does not match "up".
        if (library[i] != given[i] && !(library[i] == '_' && given[i] == '-')) {
            return false;
        }
    }
    return true;
}

// Enum appears only in the return type, so callers must name it. The matching index becomes the
// value: "up" is at index 2 of the rounding names, hence the enumerator whose value is 2.
template <typename Enum, std::size_t size>
std::optional<Enum> find_in(const std::array<std::string_view, size>& names, std::string_view name) noexcept {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (spells(names[i], name)) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// On a failed lookup the caller's value is left untouched, so a default set beforehand survives.
template <typename Enum>
bool found(const std::optional<Enum>& lookup, Enum& value) noexcept {
    if (lookup) {
        value = *lookup;
    }
    return lookup.has_value();
}

}  // namespace

std::string_view name_of(ByteOrder order) noexcept {
    return name_in(byte_order_names, order);
}

std::optional<ByteOrder> byte_order_named(std::string_view name) noexcept {
    return find_in<ByteOrder>(byte_order_names, name);
}

bool byte_order_named(std::string_view name, ByteOrder& order) noexcept {
    return found(byte_order_named(name), order);
}

std::string_view name_of(Rounding rounding) noexcept {
    return name_in(rounding_names, rounding);
}

std::string_view meaning_of(Rounding rounding) noexcept {
    return name_in(rounding_meanings, rounding);
}

std::optional<Rounding> rounding_named(std::string_view name) noexcept {
    return find_in<Rounding>(rounding_names, name);
}

bool rounding_named(std::string_view name, Rounding& rounding) noexcept {
    return found(rounding_named(name), rounding);
}

std::string_view name_of(TextFormat format) noexcept {
    return name_in(text_format_names, format);
}

std::optional<TextFormat> text_format_named(std::string_view name) noexcept {
    return find_in<TextFormat>(text_format_names, name);
}

bool text_format_named(std::string_view name, TextFormat& format) noexcept {
    return found(text_format_named(name), format);
}

std::string_view name_of(EncodeStatus status) noexcept {
    return name_in(encode_status_names, status);
}

}  // namespace neldec::inline v2
