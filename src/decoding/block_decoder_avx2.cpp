// The block decoder's AVX2 kernel: eight records a step, in float. A byte
// shuffle spreads a step's records into 32-bit lanes; a base-2 scale is
// made from the exponent's bits, a base-10 one looked up in its two parts
// by permutations within registers, and one fused multiply-add rounds the
// product once (see split_scales).
#include "block_decoder.hpp"
#include "x86_targets.hpp"

#if NELDEC_X86_KERNELS
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace neldec::inline v2::detail {
namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store.

constexpr std::size_t step = 8;

// One part of the 32 base-10 scales, 8 to a register: 10^0 to 10^7,
// 10^8 to 10^15, 10^-16 to 10^-9, 10^-8 to 10^-1.
struct DecimalPart {
    __m256 first;
    __m256 second;
    __m256 third;
    __m256 fourth;
};

struct Step {
    // A step's eight records are loaded as two 16-byte halves, the second
    // ending where the step ends, so that no load passes it: records 0-3
    // lie in the first half, 4-7 in the second. The shuffle spreads each
    // into its lane as the AVX-512 kernel does: the control byte twice,
    // then the mantissa's low and high bytes.
    __m256i spread;
    std::size_t second_half;  // where the second half starts
    DecimalPart high;
    DecimalPart low;
};

NELDEC_AVX2_INLINE inline DecimalPart decimal_part(const std::array<float, 64>& part) noexcept {
    const float* decimal = part.data() + 32;
    return {_mm256_loadu_ps(decimal), _mm256_loadu_ps(decimal + 8), _mm256_loadu_ps(decimal + 16),
            _mm256_loadu_ps(decimal + 24)};
}

NELDEC_AVX2_INLINE inline Step step_for(RecordLayout layout) noexcept {
    const FieldPositions at = field_positions(layout.order);
    const std::size_t second_half = step * layout.stride - 16;
    std::array<std::uint8_t, 32> spread{};
    for (std::size_t lane = 0; lane < step; ++lane) {
        // Each 128-bit half of the register shuffles within itself.
        const std::size_t start = lane < 4 ? layout.stride * lane : layout.stride * lane - second_half;
        spread[4 * lane] = static_cast<std::uint8_t>(start + at.control);
        spread[4 * lane + 1] = static_cast<std::uint8_t>(start + at.control);
        spread[4 * lane + 2] = static_cast<std::uint8_t>(start + at.low);
        spread[4 * lane + 3] = static_cast<std::uint8_t>(start + at.high);
    }
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(spread.data())), second_half,
            decimal_part(split_scales.high), decimal_part(split_scales.low)};
}

// The lanes' bit `bit` of the control byte as their sign bits, which
// blendv reads.
template <int bit>
NELDEC_AVX2_INLINE inline __m256 control_bit(__m256i lanes) noexcept {
    return _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 31 - bit));
}

// A part of each lane's base-10 scale, by the exponent's five bits: the
// low three choose within a register, bits 3 and 4 the register.
NELDEC_AVX2_INLINE inline __m256 decimal_scale(const DecimalPart& part, __m256i lanes, __m256 bit3,
                                               __m256 bit4) noexcept {
    const __m256 up_to_15 = _mm256_blendv_ps(_mm256_permutevar8x32_ps(part.first, lanes),
                                             _mm256_permutevar8x32_ps(part.second, lanes), bit3);
    const __m256 below_0 = _mm256_blendv_ps(_mm256_permutevar8x32_ps(part.third, lanes),
                                            _mm256_permutevar8x32_ps(part.fourth, lanes), bit3);
    return _mm256_blendv_ps(up_to_15, below_0, bit4);
}

// Eight records' values, +0 for an invalid one as the one-value decoder's,
// and their valid bits as the lanes' sign bits.
struct Eight {
    __m256 values;
    __m256 valid;
};

NELDEC_AVX2_INLINE inline Eight decode_eight(const Step& s, const std::uint8_t* first) noexcept {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(first + s.second_half),
                                              reinterpret_cast<const __m128i*>(first));
    const __m256i lanes = _mm256_shuffle_epi8(bytes, s.spread);
    const __m256 valid = control_bit<6>(lanes);
    const __m256 mantissas = _mm256_cvtepi32_ps(_mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_srli_epi32(lanes, 16)),
                         _mm256_castsi256_ps(_mm256_srai_epi32(lanes, 16)), control_bit<7>(lanes))));
    const __m256 bit3 = control_bit<3>(lanes);
    const __m256 bit4 = control_bit<4>(lanes);
    // 2^e from the exponent's five bits, two's complement, which bit4's
    // lanes hold at their top.
    const __m256 power_of_two = _mm256_castsi256_ps(_mm256_slli_epi32(
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_castps_si256(bit4), 27), _mm256_set1_epi32(127)), 23));
    const __m256 decimal = control_bit<5>(lanes);
    const __m256 high = _mm256_blendv_ps(power_of_two, decimal_scale(s.high, lanes, bit3, bit4), decimal);
    const __m256 low = _mm256_blendv_ps(_mm256_setzero_ps(), decimal_scale(s.low, lanes, bit3, bit4), decimal);
    const __m256 values = _mm256_fmadd_ps(mantissas, high, _mm256_mul_ps(mantissas, low));
    return {_mm256_blendv_ps(_mm256_setzero_ps(), values, valid), valid};
}

// DecodeResults are stored as whole words: the valid flag in the low
// bytes, the value's bits in the high ones, which is this machine's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

NELDEC_AVX2_INLINE inline void store(DecodeResult* results, const Eight& eight) noexcept {
    const __m256i flags = _mm256_srli_epi32(_mm256_castps_si256(eight.valid), 31);
    const __m256i values = _mm256_castps_si256(eight.values);
    // Within each 128-bit half: records 0, 1 then 2, 3 of that half.
    const __m256i first = _mm256_unpacklo_epi32(flags, values);
    const __m256i second = _mm256_unpackhi_epi32(flags, values);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(results), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + 4), _mm256_permute2x128_si256(first, second, 0x31));
}

// Eight valid flags, 0 or 1 a byte, for each mask of eight valid bits, in
// this machine's byte order.
constexpr std::array<std::uint64_t, 256> flags_by_mask() noexcept {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t mask = 0; mask < table.size(); ++mask) {
        for (std::size_t record = 0; record < 8; ++record) {
            table[mask] |= std::uint64_t{(mask >> record) & 1U} << (8 * record);
        }
    }
    return table;
}
constexpr std::array<std::uint64_t, 256> flag_bytes = flags_by_mask();

struct ArrayOut {
    float* values;
    std::uint8_t* valid;
};

NELDEC_AVX2_INLINE inline void store(const ArrayOut& out, std::size_t i, const Eight& eight) noexcept {
    _mm256_storeu_ps(out.values + i, eight.values);
    const std::uint64_t flags = flag_bytes[static_cast<unsigned>(_mm256_movemask_ps(eight.valid))];
    std::memcpy(out.valid + i, &flags, sizeof flags);
}

NELDEC_AVX2_INLINE inline void store(DecodeResult* results, std::size_t i, const Eight& eight) noexcept {
    store(results + i, eight);
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

// A step's loads read its records' whole strides, so the kernel stops
// where fewer than eight whole strides are left.
template <typename Out>
NELDEC_AVX2_INLINE inline std::size_t decode_all(const std::uint8_t* bytes, std::size_t size, RecordLayout layout,
                                                 std::size_t count, const Out& out) noexcept {
    const Step s = step_for(layout);
    const std::size_t end = std::min(count, size / layout.stride);
    std::size_t i = 0;
    for (; i + step <= end; i += step) {
        store(out, i, decode_eight(s, bytes + i * layout.stride));
    }
    return i;
}

}  // namespace

NELDEC_AVX2 std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                                    DecodeResult* results) noexcept {
    return decode_all(bytes, size, layout, count, results);
}

NELDEC_AVX2 std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                                    float* values, std::uint8_t* valid) noexcept {
    return decode_all(bytes, size, layout, count, ArrayOut{values, valid});
}

}  // namespace neldec::inline v2::detail

#endif
