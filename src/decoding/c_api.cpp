// The C API: each call checks what a C caller can get wrong and the C++
// types rule out (a choice out of range, a null pointer), converts, and
// calls the C++ library. Nothing here computes a fact of its own.
#include <neldec/neldec.h>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>
#include <neldec/version.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "decodable_grids.hpp"
#include "portable_text.hpp"

namespace {

using neldec::ByteOrder;
using neldec::EncodeStatus;
using neldec::Rounding;
using neldec::TextFormat;

// The C values are the C++ ones.
static_assert(NELDEC_OK == static_cast<int>(EncodeStatus::ok) &&
              NELDEC_NOT_A_NUMBER == static_cast<int>(EncodeStatus::not_a_number) &&
              NELDEC_OUT_OF_RANGE == static_cast<int>(EncodeStatus::out_of_range));
// choice() and named() turn ints into enums and back with a bare cast, so every pair must agree. A
// constant renumbered on one side alone stops the build here instead of silently selecting another
// order.
static_assert(NELDEC_ORDER_CHL == static_cast<int>(ByteOrder::control_high_low) &&
              NELDEC_ORDER_CLH == static_cast<int>(ByteOrder::control_low_high) &&
              NELDEC_ORDER_HLC == static_cast<int>(ByteOrder::high_low_control) &&
              NELDEC_ORDER_LHC == static_cast<int>(ByteOrder::low_high_control) &&
              NELDEC_ORDER_HCL == static_cast<int>(ByteOrder::high_control_low) &&
              NELDEC_ORDER_LCH == static_cast<int>(ByteOrder::low_control_high));
static_assert(NELDEC_ROUND_NEAREST == static_cast<int>(Rounding::nearest) &&
              NELDEC_ROUND_DOWN == static_cast<int>(Rounding::down) &&
              NELDEC_ROUND_UP == static_cast<int>(Rounding::up) &&
              NELDEC_ROUND_TOWARD_ZERO == static_cast<int>(Rounding::toward_zero));
static_assert(NELDEC_TEXT_FIXED == static_cast<int>(TextFormat::fixed) &&
              NELDEC_TEXT_SHORTEST == static_cast<int>(TextFormat::shortest) &&
              NELDEC_TEXT_EXACT == static_cast<int>(TextFormat::exact));
static_assert(NELDEC_MAX_TEXT_LENGTH == neldec::max_text_length);
// With alignment 1 an encoding may sit at any address, such as inside a caller's packed record.
static_assert(sizeof(neldec_encoding) == sizeof(neldec::Encoding) && alignof(neldec_encoding) == 1);

// The names of the statuses the C API adds to the C++ library's
// EncodeStatus, whose own names come from the library.
constexpr std::array<const char*, 3> c_status_names = {"not_decodable", "buffer_too_small", "invalid_argument"};
static_assert(NELDEC_NOT_DECODABLE == neldec::encode_statuses.size() && NELDEC_INVALID_ARGUMENT == 5);

// Both conversions fill the fields by position, so they hold only while each struct declares
// control, high, low in that order. A ByteOrder plays no part here.
neldec::Encoding from_c(neldec_encoding e) noexcept {
    return {e.control, e.high, e.low};
}

neldec_encoding to_c(neldec::Encoding e) noexcept {
    return {e.control, e.high, e.low};
}

// A choice a C caller gave, if it is one: the library names every value
// it has. Which values have names is asked once, so that a single call
// costs what the C++ one does.
template <typename Enum>
std::optional<Enum> choice(int value) noexcept {
    static const std::array<bool, 256> named = [] {
        std::array<bool, 256> each{};
        for (std::size_t v = 0; v < each.size(); ++v) {
            each[v] = !neldec::name_of(static_cast<Enum>(v)).empty();
        }
        return each;
    }();
    if (value < 0 || value > 0xFF || !named[static_cast<std::size_t>(value)]) {
        return std::nullopt;
    }
    return static_cast<Enum>(value);
}

// The library numbers its roundings from 0 without a gap, so that one
// comparison is the whole check, inline, as the single encoding calls need.
constexpr bool numbered_in_order() noexcept {
    for (std::size_t i = 0; i < neldec::roundings.size(); ++i) {
        if (static_cast<std::size_t>(neldec::roundings[i]) != i) {
            return false;
        }
    }
    return true;
}
static_assert(numbered_in_order());

// A rounding a C caller gave, if it is one.
[[gnu::always_inline]] inline std::optional<Rounding> rounding_of(int value) noexcept {
    return static_cast<unsigned>(value) < neldec::roundings.size()
               ? std::optional<Rounding>(static_cast<Rounding>(value))
               : std::nullopt;
}

// The library's names are string literals, so each view ends before a NUL.
const char* c_name(std::string_view name) noexcept {
    // Null, not an empty string, tells a C caller that there is no name. The pointer is into the
    // library's own text, not a copy, so the caller must not free it.
    return name.empty() ? nullptr : name.data();
}

template <typename Enum>
const char* name_of_choice(int value) noexcept {
    const std::optional<Enum> e = choice<Enum>(value);
    return e ? c_name(neldec::name_of(*e)) : nullptr;
}

template <typename Lookup>
int named(const char* name, int* value, Lookup lookup) noexcept {
    if (name == nullptr || value == nullptr) {
        return NELDEC_INVALID_ARGUMENT;
    }
    const auto e = lookup(std::string_view(name));
    if (!e) {
        return NELDEC_INVALID_ARGUMENT;
    }
    *value = static_cast<int>(*e);
    return NELDEC_OK;
}

int encoded(const neldec::EncodeResult& result, neldec_encoding* encoding, float* value) noexcept {
    // The same three bytes in the same order: copied whole, not a byte at a
    // time from the register they come in.
    static_assert(offsetof(neldec_encoding, control) == offsetof(neldec::Encoding, control) &&
                  offsetof(neldec_encoding, high) == offsetof(neldec::Encoding, high) &&
                  offsetof(neldec_encoding, low) == offsetof(neldec::Encoding, low));
    std::memcpy(encoding, &result.encoding, sizeof *encoding);
    if (value != nullptr) {
        *value = result.value;
    }
    return static_cast<int>(result.status);
}

// Unlike in encoded(), the encoding may be null here, as that is itself one of the errors
// reported. Zeroing what can be written keeps a caller that ignores the status from reading
// uninitialised memory.
int encode_failed(int status, neldec_encoding* encoding, float* value) noexcept {
    if (encoding != nullptr) {
        *encoding = {0, 0, 0};
    }
    if (value != nullptr) {
        *value = 0.0F;
    }
    return status;
}

// A text and its NUL into buffer[0..size), as neldec_write_text writes
// them; `write` puts the text into [first, last) as to_chars does.
template <typename Write>
int written_text(char* buffer, size_t size, size_t* length, Write write) noexcept {
    if (size == 0) {
        return NELDEC_BUFFER_TOO_SMALL;
    }
    // Room for the NUL is kept back.
    const std::to_chars_result written = write(buffer, buffer + size - 1);
    if (written.ec != std::errc{}) {
        buffer[0] = '\0';
        return NELDEC_BUFFER_TOO_SMALL;
    }
    *written.ptr = '\0';
    if (length != nullptr) {
        *length = static_cast<size_t>(written.ptr - buffer);
    }
    return NELDEC_OK;
}

}  // namespace

extern "C" {

const char* neldec_version() noexcept {
    // C reads this up to a NUL, so the version's characters must be followed by one.
    return neldec::version.data();
}

neldec_decode_result neldec_decode(neldec_encoding encoding) noexcept {
    const neldec::DecodeResult result = neldec::decode(from_c(encoding));
    return {result.valid ? 1 : 0, result.value};
}

size_t neldec_record_count(size_t size, neldec_record_layout layout) noexcept {
    const std::optional<ByteOrder> order = choice<ByteOrder>(layout.order);
    // No status is returned, so an unknown order gives the same 0 as a size with no records in it.
    return order ? neldec::record_count(size, {*order, layout.stride}) : 0;
}

int neldec_decode_records(const uint8_t* bytes, size_t size, neldec_record_layout layout, float* values, uint8_t* valid,
                          size_t capacity, size_t* count) noexcept {
    if (count == nullptr) {
        return NELDEC_INVALID_ARGUMENT;
    }
    *count = 0;
    const std::optional<ByteOrder> order = choice<ByteOrder>(layout.order);
    // A record has three one-byte fields, hence the least stride of 3. A null pointer is accepted
    // where its size or capacity is 0.
    if (!order || layout.stride < 3 || (bytes == nullptr && size != 0) ||
        ((values == nullptr || valid == nullptr) && capacity != 0)) {
        return NELDEC_INVALID_ARGUMENT;
    }
    // Past this point both lengths are nonzero, so the checks above guarantee that all three
    // pointers are non-null when the spans are built.
    if (size == 0 || capacity == 0) {
        return NELDEC_OK;
    }
    *count = neldec::decode_records(std::span(bytes, size), {*order, layout.stride}, std::span(values, capacity),
                                    std::span(valid, capacity));
    // This is returned even if capacity ran out before the records did; only *count tells how many
    // were decoded.
    return NELDEC_OK;
}

int neldec_encode_text(const char* text, size_t length, int rounding, neldec_encoding* encoding,
                       float* value) noexcept {
    const std::optional<Rounding> mode = rounding_of(rounding);
    if (!mode || encoding == nullptr || (text == nullptr && length != 0)) {
        return encode_failed(NELDEC_INVALID_ARGUMENT, encoding, value);
    }
    return encoded(neldec::encode(length == 0 ? std::string_view() : std::string_view(text, length), *mode), encoding,
                   value);
}

int neldec_encode_double(double number, int rounding, neldec_encoding* encoding, float* value) noexcept {
    const std::optional<Rounding> mode = rounding_of(rounding);
    if (!mode || encoding == nullptr) {
        return encode_failed(NELDEC_INVALID_ARGUMENT, encoding, value);
    }
#if NELDEC_SMALL
    // A firmware keeps one copy of the encoder's steps.
    return encoded(neldec::encode(number, *mode), encoding, value);
#else
    // The C++ call's steps inlined here, so that a C caller pays for one
    // call, as a C++ caller does.
    return encoded(neldec::detail::encode_double(number, *mode), encoding, value);
#endif
}

int neldec_write_text(float value, int format, char* buffer, size_t size, size_t* length) noexcept {
    if (length != nullptr) {
        *length = 0;
    }
    if (buffer == nullptr) {
        return NELDEC_INVALID_ARGUMENT;
    }
    if (size != 0) {
        buffer[0] = '\0';
    }
    const std::optional<TextFormat> text_format = choice<TextFormat>(format);
    if (!text_format) {
        return NELDEC_INVALID_ARGUMENT;
    }
    return written_text(buffer, size, length,
                        [&](char* first, char* last) { return neldec::to_chars(first, last, value, *text_format); });
}

int neldec_write_fixed_text(float value, char* buffer, size_t size, size_t* length) noexcept {
    if (length != nullptr) {
        *length = 0;
    }
    if (buffer == nullptr) {
        return NELDEC_INVALID_ARGUMENT;
    }
    if (size != 0) {
        buffer[0] = '\0';
    }
    // Not through to_chars, so that a firmware which writes this text alone
    // links no other.
    return written_text(buffer, size, length, [value](char* first, char* last) {
        return neldec::detail::fixed_to_chars(first, last, value);
    });
}

int neldec_canonical_encoding(float value, neldec_encoding* encoding) noexcept {
    if (encoding == nullptr) {
        return NELDEC_INVALID_ARGUMENT;
    }
    const std::optional<neldec::Encoding> canonical = neldec::canonical_encoding(value);
    *encoding = canonical ? to_c(*canonical) : neldec_encoding{0, 0, 0};
    // The zeros stored on failure are themselves a possible bit pattern, so the status, not the
    // encoding, must be tested.
    return canonical ? NELDEC_OK : NELDEC_NOT_DECODABLE;
}

const char* neldec_byte_order_name(int order) noexcept {
    return name_of_choice<ByteOrder>(order);
}

const char* neldec_rounding_name(int rounding) noexcept {
    return name_of_choice<Rounding>(rounding);
}

const char* neldec_text_format_name(int format) noexcept {
    return name_of_choice<TextFormat>(format);
}

const char* neldec_status_name(int status) noexcept {
    if (status >= 0 && static_cast<std::size_t>(status) < neldec::encode_statuses.size()) {
        return c_name(neldec::name_of(static_cast<EncodeStatus>(status)));
    }
    const auto added = static_cast<std::size_t>(status) - neldec::encode_statuses.size();
    return status >= 0 && added < c_status_names.size() ? c_status_names[added] : nullptr;
}

int neldec_byte_order_named(const char* name, int* order) noexcept {
    return named(name, order, [](std::string_view n) { return neldec::byte_order_named(n); });
}

int neldec_rounding_named(const char* name, int* rounding) noexcept {
    return named(name, rounding, [](std::string_view n) { return neldec::rounding_named(n); });
}

int neldec_text_format_named(const char* name, int* format) noexcept {
    return named(name, format, [](std::string_view n) { return neldec::text_format_named(n); });
}

}  // extern "C"
