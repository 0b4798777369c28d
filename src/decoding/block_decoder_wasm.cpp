// The block decoder's WebAssembly SIMD kernel: four records a step, the
// NEON kernel's scheme on 128-bit lanes. Byte shuffles sort each step's
// bytes into control bytes and mantissa words; WebAssembly SIMD has no
// fused multiply-add, so the product is taken in double, as the one-value
// decoder's, and rounded to float once.
#include "block_decoder.hpp"

#if NELDEC_WASM_KERNELS
#include <wasm_simd128.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "scale_table.hpp"

namespace neldec::inline v2::detail {
namespace {

constexpr std::size_t step = 4;
// A step reads sixteen bytes, whichever the stride.
constexpr std::size_t step_bytes = 16;
// A shuffle index past the sixteen bytes gives 0.
constexpr std::uint8_t zero_byte = 0x80;

// Byte shuffles that put each of four records' control byte, and its
// mantissa word low byte first, in a 32-bit lane of its own.
struct Shuffles {
    v128_t control;
    v128_t word;
};

Shuffles shuffles_for(std::size_t stride, const FieldPositions& at) noexcept {
    std::array<std::uint8_t, step_bytes> control{};
    std::array<std::uint8_t, step_bytes> word{};
    for (std::size_t r = 0; r < step; ++r) {
        const auto base = static_cast<std::uint8_t>(r * stride);
        const std::size_t lane = 4 * r;
        control[lane] = static_cast<std::uint8_t>(base + at.control);
        word[lane] = static_cast<std::uint8_t>(base + at.low);
        word[lane + 1] = static_cast<std::uint8_t>(base + at.high);
        control[lane + 1] = control[lane + 2] = control[lane + 3] = zero_byte;
        word[lane + 2] = word[lane + 3] = zero_byte;
    }
    return {wasm_v128_load(control.data()), wasm_v128_load(word.data())};
}

struct Four {
    v128_t values;  // f32 lanes, +0 for an invalid record, as the one-value decoder's
    v128_t valid;   // all ones or 0
};

inline v128_t scale_pair(const std::uint8_t* records, std::size_t stride, std::size_t control_at,
                         std::size_t first) noexcept {
    return wasm_f64x2_make(scales[records[first * stride + control_at] & scale_bits],
                           scales[records[(first + 1) * stride + control_at] & scale_bits]);
}

Four decode_four(const std::uint8_t* records, std::size_t stride, const Shuffles& sh,
                 const FieldPositions& at) noexcept {
    const v128_t bytes = wasm_v128_load(records);
    const v128_t control = wasm_i8x16_swizzle(bytes, sh.control);
    const v128_t word = wasm_i8x16_swizzle(bytes, sh.word);
    const v128_t as_signed = wasm_i32x4_shr(wasm_i32x4_shl(word, 16), 16);
    const v128_t is_signed =
        wasm_i32x4_ne(wasm_v128_and(control, wasm_i32x4_splat(control_byte::signed_mantissa)), wasm_i32x4_splat(0));
    const v128_t mantissas = wasm_v128_bitselect(as_signed, word, is_signed);
    const v128_t low =
        wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(mantissas), scale_pair(records, stride, at.control, 0));
    const v128_t high =
        wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(wasm_i32x4_shuffle(mantissas, mantissas, 2, 3, 0, 1)),
                       scale_pair(records, stride, at.control, 2));
    const v128_t values =
        wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0, 1, 4, 5);
    const v128_t valid =
        wasm_i32x4_ne(wasm_v128_and(control, wasm_i32x4_splat(control_byte::valid)), wasm_i32x4_splat(0));
    return {wasm_v128_and(values, valid), valid};
}

// DecodeResults are stored as pairs of 32-bit words, the valid flag, which
// leaves the padding bytes 0, then the value's bits: WebAssembly's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

void store(DecodeResult* results, std::size_t i, const Four& r) noexcept {
    const v128_t flags = wasm_u32x4_shr(r.valid, 31);
    wasm_v128_store(results + i, wasm_i32x4_shuffle(flags, r.values, 0, 4, 1, 5));
    wasm_v128_store(results + i + 2, wasm_i32x4_shuffle(flags, r.values, 2, 6, 3, 7));
}

struct ArrayOut {
    float* values;
    std::uint8_t* valid;
};

void store(const ArrayOut& out, std::size_t i, const Four& r) noexcept {
    wasm_v128_store(out.values + i, r.values);
    const v128_t flags = wasm_u32x4_shr(r.valid, 31);
    const v128_t bytes = wasm_u8x16_narrow_i16x8(wasm_u16x8_narrow_i32x4(flags, flags), wasm_i16x8_splat(0));
    wasm_v128_store32_lane(out.valid + i, bytes, 0);
}

// A step reads sixteen bytes from its first record, so the kernel stops
// where fewer than sixteen are left.
template <typename Out>
std::size_t decode_all(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                       const Out& out) noexcept {
    const FieldPositions at = field_positions(layout.order);
    const Shuffles sh = shuffles_for(layout.stride, at);
    std::size_t i = 0;
    for (; i + step <= count && i * layout.stride + step_bytes <= size; i += step) {
        store(out, i, decode_four(bytes + i * layout.stride, layout.stride, sh, at));
    }
    return i;
}

}  // namespace

std::size_t decode_wasm_simd(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                             DecodeResult* results) noexcept {
    return decode_all(bytes, size, layout, count, results);
}

std::size_t decode_wasm_simd(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                             float* values, std::uint8_t* valid) noexcept {
    return decode_all(bytes, size, layout, count, ArrayOut{values, valid});
}

}  // namespace neldec::inline v2::detail

#endif
