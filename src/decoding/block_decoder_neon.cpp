// The block decoder's NEON kernel for AArch64: sixteen records a step, in
// float. A structure load sorts a step's bytes into control, high and low
// bytes; each record's scale is looked up in its two parts by table
// lookups within registers, and one fused multiply-add rounds the product
// once (see split_scales).
#include "block_decoder.hpp"

#if NELDEC_NEON_KERNELS
#include <arm_neon.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace neldec::inline v2::detail {
namespace {

constexpr std::size_t step = 16;

// One part of the 64 scales as four 64-byte tables.
struct ScalePart {
    std::array<uint8x16x4_t, 4> quarters;
};

ScalePart part_from(const std::array<float, 64>& part) noexcept {
    ScalePart s{};
    for (std::size_t q = 0; q < 4; ++q) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the bytes of the floats
        s.quarters[q] = vld1q_u8_x4(reinterpret_cast<const std::uint8_t*>(part.data() + 16 * q));
    }
    return s;
}

// The part of the scale of four lanes, each holding its control byte's
// low six bits: byte j of lane i is byte 4 * code + j of the table.
inline float32x4_t scale_of(const ScalePart& part, uint32x4_t codes) noexcept {
    const uint8x16_t index = vreinterpretq_u8_u32(vmlaq_u32(vdupq_n_u32(0x03020100U), codes, vdupq_n_u32(0x04040404U)));
    const uint8x16_t quarter = vdupq_n_u8(64);
    uint8x16_t bytes = vqtbl4q_u8(part.quarters[0], index);
    bytes = vqtbx4q_u8(bytes, part.quarters[1], vsubq_u8(index, quarter));
    bytes = vqtbx4q_u8(bytes, part.quarters[2], vsubq_u8(index, vaddq_u8(quarter, quarter)));
    bytes = vqtbx4q_u8(bytes, part.quarters[3], vsubq_u8(index, vdupq_n_u8(192)));
    return vreinterpretq_f32_u8(bytes);
}

struct Step {
    ScalePart high;
    ScalePart low;
};

// The fields of sixteen records, a byte each.
struct Fields {
    uint8x16_t control;
    uint8x16_t high;
    uint8x16_t low;
};

// The bytes at positions 0, 1 and 2 of each record, as read_record() orders
// them into fields.
Fields fields_of(uint8x16_t first, uint8x16_t second, uint8x16_t third, const FieldPositions& at) noexcept {
    const std::array<uint8x16_t, 3> bytes = {first, second, third};
    return {bytes[at.control], bytes[at.high], bytes[at.low]};
}

Fields load_sixteen(const std::uint8_t* records, std::size_t stride, const FieldPositions& at) noexcept {
    if (stride == 3) {
        const uint8x16x3_t r = vld3q_u8(records);
        return fields_of(r.val[0], r.val[1], r.val[2], at);
    }
    const uint8x16x4_t r = vld4q_u8(records);
    return fields_of(r.val[0], r.val[1], r.val[2], at);
}

struct Sixteen {
    std::array<float32x4_t, 4> values;  // +0 for an invalid record, as the one-value decoder's
    std::array<uint32x4_t, 4> valid;    // all ones or 0
    uint8x16_t flags;                   // 1 or 0
};

// Four records' value, from their control bytes and mantissa words.
inline float32x4_t four_values(const Step& s, uint32x4_t control, uint16x4_t word, uint32x4_t valid) noexcept {
    const uint32x4_t is_signed = vtstq_u32(control, vdupq_n_u32(control_byte::signed_mantissa));
    const int32x4_t as_signed = vmovl_s16(vreinterpret_s16_u16(word));
    const int32x4_t as_unsigned = vreinterpretq_s32_u32(vmovl_u16(word));
    const float32x4_t mantissas = vcvtq_f32_s32(vbslq_s32(is_signed, as_signed, as_unsigned));
    const uint32x4_t codes = vandq_u32(control, vdupq_n_u32(scale_bits));
    const float32x4_t values =
        vfmaq_f32(vmulq_f32(mantissas, scale_of(s.low, codes)), mantissas, scale_of(s.high, codes));
    return vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(values), valid));
}

Sixteen decode_sixteen(const Step& s, const Fields& f) noexcept {
    const uint16x8_t control_low = vmovl_u8(vget_low_u8(f.control));
    const uint16x8_t control_high = vmovl_u8(vget_high_u8(f.control));
    const std::array<uint32x4_t, 4> control = {
        vmovl_u16(vget_low_u16(control_low)), vmovl_u16(vget_high_u16(control_low)),
        vmovl_u16(vget_low_u16(control_high)), vmovl_u16(vget_high_u16(control_high))};
    // Each word's low byte, then its high one: the word as this machine's
    // 16-bit lanes.
    const uint16x8_t words_low = vreinterpretq_u16_u8(vzip1q_u8(f.low, f.high));
    const uint16x8_t words_high = vreinterpretq_u16_u8(vzip2q_u8(f.low, f.high));
    const std::array<uint16x4_t, 4> words = {vget_low_u16(words_low), vget_high_u16(words_low),
                                             vget_low_u16(words_high), vget_high_u16(words_high)};
    Sixteen r{};
    r.flags = vshrq_n_u8(vandq_u8(f.control, vdupq_n_u8(control_byte::valid)), 6);
    for (std::size_t i = 0; i < 4; ++i) {
        r.valid[i] = vtstq_u32(control[i], vdupq_n_u32(control_byte::valid));
        r.values[i] = four_values(s, control[i], words[i], r.valid[i]);
    }
    return r;
}

// DecodeResults are stored as pairs of 32-bit words, the valid flag, which
// leaves the padding bytes 0, then the value's bits: this machine's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

void store(DecodeResult* results, std::size_t i, const Sixteen& r) noexcept {
    for (std::size_t q = 0; q < 4; ++q) {
        const uint32x4x2_t pairs = {vshrq_n_u32(r.valid[q], 31), vreinterpretq_u32_f32(r.values[q])};
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics' way to store
        vst2q_u32(reinterpret_cast<std::uint32_t*>(results + i + 4 * q), pairs);
    }
}

struct ArrayOut {
    float* values;
    std::uint8_t* valid;
};

void store(const ArrayOut& out, std::size_t i, const Sixteen& r) noexcept {
    for (std::size_t q = 0; q < 4; ++q) {
        vst1q_f32(out.values + i + 4 * q, r.values[q]);
    }
    vst1q_u8(out.valid + i, r.flags);
}

// A step's load reads its records' whole strides, so the kernel stops where
// fewer than sixteen whole strides are left.
template <typename Out>
std::size_t decode_all(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                       const Out& out) noexcept {
    const Step s{part_from(split_scales.high), part_from(split_scales.low)};
    const FieldPositions at = field_positions(layout.order);
    const std::size_t end = std::min(count, size / layout.stride);
    std::size_t i = 0;
    for (; i + step <= end; i += step) {
        store(out, i, decode_sixteen(s, load_sixteen(bytes + i * layout.stride, layout.stride, at)));
    }
    return i;
}

}  // namespace

std::size_t decode_neon(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                        DecodeResult* results) noexcept {
    return decode_all(bytes, size, layout, count, results);
}

std::size_t decode_neon(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                        float* values, std::uint8_t* valid) noexcept {
    return decode_all(bytes, size, layout, count, ArrayOut{values, valid});
}

}  // namespace neldec::inline v2::detail

#endif
