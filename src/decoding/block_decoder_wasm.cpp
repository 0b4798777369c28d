// The block decoder's WebAssembly SIMD kernel: sixteen records a step, four
// to a 128-bit vector. A byte shuffle with constant indices, one for each
// byte order and stride, spreads each vector's records into 32-bit lanes;
// WebAssembly SIMD has no fused multiply-add, so the product is taken in
// double, as the one-value decoder's, and rounded to float once.
#include "block_decoder.hpp"

#if NELDEC_WASM_KERNELS
#include <wasm_simd128.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "scale_table.hpp"

namespace neldec::inline v2::detail {
namespace {

constexpr std::size_t step = 16;
constexpr std::size_t per_vector = 4;
// A vector's load reads sixteen bytes from its first record, whichever the
// stride: the last of a step's four starts twelve records in.
constexpr std::size_t vector_bytes = 16;

// Each of four records in its own 32-bit lane, as the AVX2 kernel has
// them: the control byte twice, then the mantissa's low and high bytes, so
// that the mantissa is the lane shifted right by 16, signed or not.
template <std::size_t stride, ByteOrder order>
constexpr std::array<std::uint8_t, vector_bytes> spread_indices() noexcept {
    constexpr FieldPositions at = field_positions(order);
    std::array<std::uint8_t, vector_bytes> indices{};
    for (std::size_t r = 0; r < per_vector; ++r) {
        const std::size_t lane = 4 * r;
        indices[lane] = indices[lane + 1] = static_cast<std::uint8_t>(r * stride + at.control);
        indices[lane + 2] = static_cast<std::uint8_t>(r * stride + at.low);
        indices[lane + 3] = static_cast<std::uint8_t>(r * stride + at.high);
    }
    return indices;
}

// A shuffle's indices are constants in the instruction: one shuffle for
// each byte order and stride.
template <std::size_t stride, ByteOrder order>
inline v128_t spread(v128_t bytes) noexcept {
    constexpr std::array<std::uint8_t, vector_bytes> i = spread_indices<stride, order>();
    return wasm_i8x16_shuffle(bytes, bytes, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11],
                              i[12], i[13], i[14], i[15]);
}

template <std::size_t stride, ByteOrder order>
inline v128_t scale_pair(const std::uint8_t* records, std::size_t first) noexcept {
    constexpr std::size_t control_at = field_positions(order).control;
    return wasm_f64x2_make(scales[records[first * stride + control_at] & scale_bits],
                           scales[records[(first + 1) * stride + control_at] & scale_bits]);
}

struct Four {
    v128_t values;  // f32 lanes, +0 for an invalid record, as the one-value decoder's
    v128_t valid;   // all ones or 0
};

// The lanes' bit `bit` of the control byte, as all ones or 0.
template <int bit>
inline v128_t control_bit(v128_t lanes) noexcept {
    return wasm_i32x4_shr(wasm_i32x4_shl(lanes, 31 - bit), 31);
}

template <std::size_t stride, ByteOrder order>
inline Four decode_four(const std::uint8_t* records) noexcept {
    const v128_t lanes = spread<stride, order>(wasm_v128_load(records));
    const v128_t mantissas =
        wasm_v128_bitselect(wasm_i32x4_shr(lanes, 16), wasm_u32x4_shr(lanes, 16), control_bit<7>(lanes));
    const v128_t low = wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(mantissas), scale_pair<stride, order>(records, 0));
    const v128_t high =
        wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(wasm_i32x4_shuffle(mantissas, mantissas, 2, 3, 0, 1)),
                       scale_pair<stride, order>(records, 2));
    const v128_t values =
        wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0, 1, 4, 5);
    const v128_t valid = control_bit<6>(lanes);
    return {wasm_v128_and(values, valid), valid};
}

// DecodeResults are stored as pairs of 32-bit words, the valid flag, which
// leaves the padding bytes 0, then the value's bits: WebAssembly's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

struct ResultOut {
    DecodeResult* results;

    void store(std::size_t i, const Four& r) const noexcept {
        const v128_t flags = wasm_u32x4_shr(r.valid, 31);
        wasm_v128_store(results + i, wasm_i32x4_shuffle(flags, r.values, 0, 4, 1, 5));
        wasm_v128_store(results + i + 2, wasm_i32x4_shuffle(flags, r.values, 2, 6, 3, 7));
    }
    void store_flags(std::size_t /*i*/, const Four* /*four*/) const noexcept {}
};

struct ArrayOut {
    float* values;
    std::uint8_t* valid;

    void store(std::size_t i, const Four& r) const noexcept {
        wasm_v128_store(values + i, r.values);
    }
    // A step's sixteen flags, narrowed from its four vectors' masks.
    void store_flags(std::size_t i, const Four* four) const noexcept {
        const v128_t masks = wasm_i8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(four[0].valid, four[1].valid),
                                                     wasm_i16x8_narrow_i32x4(four[2].valid, four[3].valid));
        wasm_v128_store(valid + i, wasm_v128_and(masks, wasm_i8x16_splat(1)));
    }
};

// The kernel stops where fewer than a step's records, or fewer than its
// last load's sixteen bytes, are left.
template <std::size_t stride, ByteOrder order, typename Out>
std::size_t decode_all(const std::uint8_t* bytes, std::size_t size, std::size_t count, const Out& out) noexcept {
    std::size_t i = 0;
    for (; i + step <= count && (i + step - per_vector) * stride + vector_bytes <= size; i += step) {
        const std::uint8_t* records = bytes + i * stride;
        const Four four[] = {decode_four<stride, order>(records), decode_four<stride, order>(records + 4 * stride),
                             decode_four<stride, order>(records + 8 * stride),
                             decode_four<stride, order>(records + 12 * stride)};
        for (std::size_t v = 0; v < step / per_vector; ++v) {
            out.store(i + per_vector * v, four[v]);
        }
        out.store_flags(i, four);
    }
    return i;
}

template <std::size_t stride, typename Out>
std::size_t decode_in_order(const std::uint8_t* bytes, std::size_t size, ByteOrder order, std::size_t count,
                            const Out& out) noexcept {
    switch (order) {
    case ByteOrder::control_low_high:
        return decode_all<stride, ByteOrder::control_low_high>(bytes, size, count, out);
    case ByteOrder::high_low_control:
        return decode_all<stride, ByteOrder::high_low_control>(bytes, size, count, out);
    case ByteOrder::low_high_control:
        return decode_all<stride, ByteOrder::low_high_control>(bytes, size, count, out);
    case ByteOrder::high_control_low:
        return decode_all<stride, ByteOrder::high_control_low>(bytes, size, count, out);
    case ByteOrder::low_control_high:
        return decode_all<stride, ByteOrder::low_control_high>(bytes, size, count, out);
    case ByteOrder::control_high_low:
        break;
    }
    return decode_all<stride, ByteOrder::control_high_low>(bytes, size, count, out);
}

// Strides 3 and 4, which the block decoder gives its kernels.
template <typename Out>
std::size_t decode_layout(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                          const Out& out) noexcept {
    return layout.stride == 4 ? decode_in_order<4>(bytes, size, layout.order, count, out)
                              : decode_in_order<3>(bytes, size, layout.order, count, out);
}

}  // namespace

std::size_t decode_wasm_simd(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                             DecodeResult* results) noexcept {
    return decode_layout(bytes, size, layout, count, ResultOut{results});
}

std::size_t decode_wasm_simd(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                             float* values, std::uint8_t* valid) noexcept {
    return decode_layout(bytes, size, layout, count, ArrayOut{values, valid});
}

}  // namespace neldec::inline v2::detail

#endif
