#pragma once

// The three-byte value, and decoding it: one value as a constant
// expression, or blocks of records at memory speed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace neldec::inline v2 {

// A three-byte value is a control byte followed by a 16-bit mantissa:
//   value = mantissa * base ^ exponent, rounded to single precision.
// These are the fields of the control byte.
namespace control_byte {
inline constexpr std::uint8_t signed_mantissa = 0x80;  // mantissa is two's complement
inline constexpr std::uint8_t valid = 0x40;            // clear: nothing else is looked at
inline constexpr std::uint8_t decimal_base = 0x20;     // base 10 instead of 2
inline constexpr std::uint8_t exponent = 0x1F;         // five-bit two's complement, -16..15
}  // namespace control_byte

// The three bytes of one value, as devices store them and neldec takes them:
// the control byte, then the mantissa's high and low bytes. The layout is
// three plain bytes, so an array of n Encodings is 3n bytes of records.
struct Encoding {
    std::uint8_t control;
    std::uint8_t high;
    std::uint8_t low;

    friend constexpr bool operator==(const Encoding&, const Encoding&) noexcept = default;
};
static_assert(sizeof(Encoding) == 3 && alignof(Encoding) == 1);

// The control byte's fields, read.
struct ControlFields {
    bool signed_mantissa;
    bool valid;
    bool decimal_base;
    int exponent;  // -16 to 15
};

[[nodiscard]] constexpr ControlFields read_control_byte(std::uint8_t control) noexcept {
    // Five-bit two's complement: the top bit weighs -16.
    const int low_bits = control & control_byte::exponent;
    return {(control & control_byte::signed_mantissa) != 0, (control & control_byte::valid) != 0,
            (control & control_byte::decimal_base) != 0,
            low_bits > control_byte::exponent / 2 ? low_bits - (control_byte::exponent + 1) : low_bits};
}

[[nodiscard]] constexpr std::uint16_t mantissa_word(Encoding e) noexcept {
    return static_cast<std::uint16_t>(e.high << 8U | e.low);
}

// The mantissa word as the control byte reads it: two's complement or unsigned.
[[nodiscard]] constexpr std::int32_t read_mantissa(std::uint8_t control, std::uint16_t word) noexcept {
    return (control & control_byte::signed_mantissa) != 0 ? std::int32_t{static_cast<std::int16_t>(word)}
                                                          : std::int32_t{word};
}

[[nodiscard]] constexpr std::int32_t read_mantissa(Encoding e) noexcept {
    return read_mantissa(e.control, mantissa_word(e));
}

struct DecodeResult {
    bool valid;   // bit 6 of the control byte
    float value;  // the decoded number when valid, else 0
};

namespace detail {

// base ^ exponent for the control byte's low six bits (decimal_base and
// exponent): entries 0-31 are 2^0..2^15 then 2^-16..2^-1, entries 32-63 the
// same exponents of ten. Each is the double nearest to the exact power; a
// 16-bit mantissa times it, rounded to float, is the exact product
// correctly rounded, which the tests hold for every input.
inline constexpr std::array<double, 64> scales = {
    0x1p0,  0x1p1,  0x1p2,  0x1p3,   0x1p4,   0x1p5,   0x1p6,   0x1p7,   0x1p8,   0x1p9,   0x1p10, 0x1p11, 0x1p12,
    0x1p13, 0x1p14, 0x1p15, 0x1p-16, 0x1p-15, 0x1p-14, 0x1p-13, 0x1p-12, 0x1p-11, 0x1p-10, 0x1p-9, 0x1p-8, 0x1p-7,
    0x1p-6, 0x1p-5, 0x1p-4, 0x1p-3,  0x1p-2,  0x1p-1,  1e0,     1e1,     1e2,     1e3,     1e4,    1e5,    1e6,
    1e7,    1e8,    1e9,    1e10,    1e11,    1e12,    1e13,    1e14,    1e15,    1e-16,   1e-15,  1e-14,  1e-13,
    1e-12,  1e-11,  1e-10,  1e-9,    1e-8,    1e-7,    1e-6,    1e-5,    1e-4,    1e-3,    1e-2,   1e-1,
};

inline constexpr unsigned scale_bits = control_byte::decimal_base | control_byte::exponent;

}  // namespace detail

// Decodes three bytes. Every valid result is finite and normal (or zero),
// and is the exact product correctly rounded to float. Usable in constant
// expressions: static_assert(decode({0x40, 0x00, 0x01}).value == 1.0F).
[[nodiscard]] constexpr DecodeResult decode(Encoding e) noexcept {
    if ((e.control & control_byte::valid) == 0) {
        return {false, 0.0F};
    }
    const double scale = detail::scales[e.control & detail::scale_bits];
    return {true, static_cast<float>(scale * static_cast<double>(read_mantissa(e)))};
}

// The ends of the range: every decodable value lies between these two,
// 65535 x 10^15 and -32768 x 10^15 as floats.
inline constexpr float largest_value = decode({0x6F, 0xFF, 0xFF}).value;
inline constexpr float most_negative_value = decode({0xEF, 0x80, 0x00}).value;

// Decodes the value whose control byte is the low byte of `control` and whose
// mantissa word is (high * 256 + low) modulo 0x10000: neldec's argument
// values, not bytes. The control's upper byte is ignored and a low value
// above 0xFF carries into the high byte (01 and 1FF give the word 02FF).
[[nodiscard]] DecodeResult decode_three_byte_value(std::uint16_t control, std::uint16_t high,
                                                   std::uint16_t low) noexcept;

// Where the three bytes of each record lie, in the order they are stored:
// control_high_low is neldec's order; high_low_control is a control byte
// stored last, low_high_control that with a little-endian mantissa.
enum class ByteOrder : std::uint8_t {
    control_high_low = 0,
    control_low_high = 1,
    high_low_control = 2,
    low_high_control = 3,
    high_control_low = 4,
    low_control_high = 5,
};

// Records in a block of bytes: record k's three bytes start at k * stride,
// in `order`; the bytes between records are not read. A header before the
// first record is left out by the caller's subspan.
struct RecordLayout {
    ByteOrder order = ByteOrder::control_high_low;
    std::size_t stride = 3;  // at least 3
};

// How many whole records a block of `size` bytes holds: a record counts
// when its three bytes are there, even if the rest of its stride is not.
// 0 when the stride is below 3.
[[nodiscard]] constexpr std::size_t record_count(std::size_t size, RecordLayout layout) noexcept {
    return layout.stride < 3 || size < 3 ? 0 : (size - 3) / layout.stride + 1;
}

// The record whose first byte is at `bytes`, which must hold three bytes.
[[nodiscard]] constexpr Encoding read_record(const std::uint8_t* bytes, ByteOrder order) noexcept {
    switch (order) {
    case ByteOrder::control_low_high:
        return {bytes[0], bytes[2], bytes[1]};
    case ByteOrder::high_low_control:
        return {bytes[2], bytes[0], bytes[1]};
    case ByteOrder::low_high_control:
        return {bytes[2], bytes[1], bytes[0]};
    case ByteOrder::high_control_low:
        return {bytes[1], bytes[0], bytes[2]};
    case ByteOrder::low_control_high:
        return {bytes[1], bytes[2], bytes[0]};
    case ByteOrder::control_high_low:
        break;
    }
    return {bytes[0], bytes[1], bytes[2]};
}

// Every byte order, in the order of their values.
inline constexpr std::array<ByteOrder, 6> byte_orders = {
    ByteOrder::control_high_low, ByteOrder::control_low_high, ByteOrder::high_low_control,
    ByteOrder::low_high_control, ByteOrder::high_control_low, ByteOrder::low_control_high,
};

// The short names of the byte orders, "chl", "clh", "hlc", "lhc", "hcl" and
// "lch", for command lines and forms; the name of an unknown value is empty.
[[nodiscard]] std::string_view name_of(ByteOrder order) noexcept;
// The byte order of that name, or none.
[[nodiscard]] std::optional<ByteOrder> byte_order_named(std::string_view name) noexcept;
// The 2.0 form of the lookup: false, and `order` untouched, for an unknown name.
[[nodiscard, deprecated("use byte_order_named(name), which returns std::optional")]] bool byte_order_named(
    std::string_view name, ByteOrder& order) noexcept;

// Block decoders. Each decodes min(record_count(records.size()), output
// sizes) records and returns that count; each result is decode()'s for that
// record. They read and write nothing outside the spans, whatever their
// sizes, and run at memory speed on the default layout.
//
// Packed records in neldec's order, into DecodeResults.
[[nodiscard]] std::size_t decode_three_byte_values(std::span<const std::uint8_t> records,
                                                   std::span<DecodeResult> results) noexcept;
// The same into separate arrays, as numpy and GPU code want them: the
// values (0 for an invalid record) and the valid flags (1 or 0).
[[nodiscard]] std::size_t decode_three_byte_values(std::span<const std::uint8_t> records, std::span<float> values,
                                                   std::span<std::uint8_t> valid) noexcept;
// Records in any layout.
[[nodiscard]] std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout,
                                         std::span<DecodeResult> results) noexcept;
[[nodiscard]] std::size_t decode_records(std::span<const std::uint8_t> bytes, RecordLayout layout,
                                         std::span<float> values, std::span<std::uint8_t> valid) noexcept;
// The vector kernel these take here for records three or four bytes apart:
// "avx512", "avx2", "neon", "wasm_simd", or "portable" where none runs.
[[nodiscard]] std::string_view block_decoder_kernel() noexcept;

}  // namespace neldec::inline v2
