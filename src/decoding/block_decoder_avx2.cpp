// The block decoder's AVX2 kernel: eight records a step, in float. A byte
// shuffle spreads a step's records into 32-bit lanes; a base-2 scale is
// made from the exponent's bits, a base-10 one looked up in its two parts
// by permutations within registers, and one fused multiply-add rounds the
// product once (see split_scales).
#include "block_decoder.hpp"

#include <neldec/three_byte_value.hpp>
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

// A base-10 scale 10^e, e = 4k + r with r from 0 to 3, is taken as
// 10^r times 10^4k. For a mantissa m, m * 10^r is m * 5^r (below 2^23) times
// 2^r, so a float exactly; 10^4k, k from -4 to 3, is kept in its two parts
// (see split_scales), eight of each, one permutation apiece, indexed by the
// exponent's bits 2 to 4 (k in three bits, two's complement).
struct QuarticPowers {
    std::array<float, 8> high;
    std::array<float, 8> low;
};

constexpr QuarticPowers quartic_powers() noexcept {
    QuarticPowers powers{};
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t exponent = (4 * k) & control_byte::exponent;  // 4k in five bits
        powers.high[k] = split_scales.high[control_byte::decimal_base | exponent];
        powers.low[k] = split_scales.low[control_byte::decimal_base | exponent];
    }
    return powers;
}
constexpr QuarticPowers by_quarter = quartic_powers();

struct Step {
    // A step's eight records are loaded as two 16-byte halves, the second
    // ending where the step ends, so that no load passes it: records 0-3
    // lie in the first half, 4-7 in the second. The shuffle spreads each
    // into its lane as the AVX-512 kernel does: the control byte twice,
    // then the mantissa's low and high bytes.
    __m256i spread;
    std::size_t second_half;  // where the second half starts
    __m256 high;              // 10^4k
    __m256 low;
};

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
            _mm256_loadu_ps(by_quarter.high.data()), _mm256_loadu_ps(by_quarter.low.data())};
}

// The lanes' bit `bit` of the control byte as their sign bits, which
// blendv reads.
template <int bit>
NELDEC_AVX2_INLINE inline __m256 control_bit(__m256i lanes) noexcept {
    return _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 31 - bit));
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
    // 2^e: the exponent's five bits moved to the float's exponent field,
    // sign-extended, and biased.
    const __m256 power_of_two = _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(lanes, 27), 4), _mm256_set1_epi32(127 << 23)));
    // 10^r by the exponent's low two bits, within each 128-bit half.
    const __m256 small_powers = _mm256_setr_ps(1.0F, 10.0F, 100.0F, 1000.0F, 1.0F, 10.0F, 100.0F, 1000.0F);
    const __m256 scaled = _mm256_mul_ps(mantissas, _mm256_permutevar_ps(small_powers, lanes));
    const __m256i quarter = _mm256_srli_epi32(lanes, 2);
    const __m256 decimal_values = _mm256_fmadd_ps(scaled, _mm256_permutevar8x32_ps(s.high, quarter),
                                                  _mm256_mul_ps(scaled, _mm256_permutevar8x32_ps(s.low, quarter)));
    const __m256 values =
        _mm256_blendv_ps(_mm256_mul_ps(mantissas, power_of_two), decimal_values, control_bit<5>(lanes));
    return {_mm256_blendv_ps(_mm256_setzero_ps(), values, valid), valid};
}

// DecodeResults are stored as whole words: the valid flag in the low
// bytes, the value's bits in the high ones, which is this machine's order.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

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

// Plain stores, or streaming ones that write around the caches, on the
// output's `boundary`, which the caller keeps. The flags, eight bytes a
// step, are stored plainly: streamed in pieces that small they ran slower.
enum class Stores : std::uint8_t { plain, streaming };

struct ResultOut {
    DecodeResult* results;
    static constexpr std::size_t record_bytes = sizeof(DecodeResult);
    static constexpr std::uintptr_t boundary = 16;  // of the streaming stores

    [[nodiscard]] std::uintptr_t address(std::size_t i) const noexcept {
        return reinterpret_cast<std::uintptr_t>(results + i);
    }
    // Each 128-bit half of the unpacked words holds two records in order,
    // so that no lane crosses: records 0, 1 and 4, 5, then 2, 3 and 6, 7.
    template <Stores stores>
    NELDEC_AVX2_INLINE void store(std::size_t i, const Eight& eight) const noexcept {
        const __m256i flags = _mm256_srli_epi32(_mm256_castps_si256(eight.valid), 31);
        const __m256i values = _mm256_castps_si256(eight.values);
        const __m256i first = _mm256_unpacklo_epi32(flags, values);
        const __m256i second = _mm256_unpackhi_epi32(flags, values);
        auto* at = reinterpret_cast<__m128i*>(results + i);
        if constexpr (stores == Stores::streaming) {
            _mm_stream_si128(at, _mm256_castsi256_si128(first));
            _mm_stream_si128(at + 1, _mm256_castsi256_si128(second));
            _mm_stream_si128(at + 2, _mm256_extracti128_si256(first, 1));
            _mm_stream_si128(at + 3, _mm256_extracti128_si256(second, 1));
        } else {
            _mm_storeu_si128(at, _mm256_castsi256_si128(first));
            _mm_storeu_si128(at + 1, _mm256_castsi256_si128(second));
            _mm_storeu_si128(at + 2, _mm256_extracti128_si256(first, 1));
            _mm_storeu_si128(at + 3, _mm256_extracti128_si256(second, 1));
        }
    }
};

struct ArrayOut {
    float* values;
    std::uint8_t* valid;
    static constexpr std::size_t record_bytes = sizeof(float);
    static constexpr std::uintptr_t boundary = 32;

    [[nodiscard]] std::uintptr_t address(std::size_t i) const noexcept {
        return reinterpret_cast<std::uintptr_t>(values + i);
    }
    template <Stores stores>
    NELDEC_AVX2_INLINE void store(std::size_t i, const Eight& eight) const noexcept {
        const std::uint64_t flags = flag_bytes[static_cast<unsigned>(_mm256_movemask_ps(eight.valid))];
        if constexpr (stores == Stores::streaming) {
            _mm256_stream_ps(values + i, eight.values);
        } else {
            _mm256_storeu_ps(values + i, eight.values);
        }
        std::memcpy(valid + i, &flags, sizeof flags);
    }
};

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

// A step's loads read its records' whole strides, so the kernel stops
// where fewer than eight whole strides are left. A large block streams its
// output from the first record whose output starts a boundary of the
// streaming stores; the records before it take one plain step.
template <typename Out>
NELDEC_AVX2_INLINE inline std::size_t decode_all(const std::uint8_t* bytes, std::size_t size, RecordLayout layout,
                                                 std::size_t count, const Out& out) noexcept {
    const Step s = step_for(layout);
    const std::size_t end = std::min(count, size / layout.stride);
    std::size_t i = 0;
    if (end * Out::record_bytes >= streaming_threshold && out.address(0) % Out::record_bytes == 0) {
        out.template store<Stores::plain>(0, decode_eight(s, bytes));
        i = (Out::boundary - out.address(0) % Out::boundary) % Out::boundary / Out::record_bytes;
        for (; i + step <= end; i += step) {
            out.template store<Stores::streaming>(i, decode_eight(s, bytes + i * layout.stride));
        }
        _mm_sfence();
    }
    for (; i + step <= end; i += step) {
        out.template store<Stores::plain>(i, decode_eight(s, bytes + i * layout.stride));
    }
    return i;
}

}  // namespace

NELDEC_AVX2 std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                                    DecodeResult* results) noexcept {
    return decode_all(bytes, size, layout, count, ResultOut{results});
}

NELDEC_AVX2 std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                                    float* values, std::uint8_t* valid) noexcept {
    return decode_all(bytes, size, layout, count, ArrayOut{values, valid});
}

}  // namespace neldec::inline v2::detail

#endif
