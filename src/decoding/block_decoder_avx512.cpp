// The block decoder's AVX-512 kernel: sixteen records a step, in float.
// One byte permutation spreads a step's records into 32-bit lanes; each
// lane's scale, as a float and the float nearest to what that leaves, is
// looked up by permutations within registers, and one fused multiply-add
// rounds the product once (see split_scales). Masked loads and stores take
// a step that the block ends inside, so that no byte beyond it is read or
// written.
#include "block_decoder.hpp"
#include "x86_targets.hpp"

#if NELDEC_X86_KERNELS
#include <array>
#include <cstddef>
#include <cstdint>

namespace neldec::inline v2::detail {
namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsics'
// own way to load and store.

constexpr std::size_t step = 16;

// One part of the 64 scales, 16 to a register.
struct ScalePart {
    __m512 binary_first;   // 2^0 to 2^15
    __m512 binary_second;  // 2^-16 to 2^-1
    __m512 decimal_first;
    __m512 decimal_second;
};

struct Step {
    __m512i spread;     // the byte permutation
    std::size_t bytes;  // a whole step's bytes
    ScalePart high;
    ScalePart low;
};

NELDEC_AVX512_INLINE inline ScalePart part_from(const std::array<float, 64>& part) noexcept {
    return {_mm512_loadu_ps(part.data()), _mm512_loadu_ps(part.data() + 16), _mm512_loadu_ps(part.data() + 32),
            _mm512_loadu_ps(part.data() + 48)};
}

// Each record's lane holds, from its low byte up: the control byte twice,
// the mantissa's low byte and its high byte. The control byte is then each
// lane's index into the scales, and the mantissa word its top half.
NELDEC_AVX512_INLINE inline Step step_for(RecordLayout layout) noexcept {
    const FieldPositions at = field_positions(layout.order);
    std::array<std::uint8_t, 64> spread{};
    for (std::size_t lane = 0; lane < step; ++lane) {
        const std::size_t start = lane * layout.stride;
        spread[4 * lane] = static_cast<std::uint8_t>(start + at.control);
        spread[4 * lane + 1] = static_cast<std::uint8_t>(start + at.control);
        spread[4 * lane + 2] = static_cast<std::uint8_t>(start + at.low);
        spread[4 * lane + 3] = static_cast<std::uint8_t>(start + at.high);
    }
    Step s{};
    s.spread = _mm512_loadu_si512(spread.data());
    s.bytes = step * layout.stride;
    s.high = part_from(split_scales.high);
    s.low = part_from(split_scales.low);
    return s;
}

// A part of each lane's scale: the low five bits of the lane choose within
// a base's 32, bit 5 the base.
NELDEC_AVX512_INLINE inline __m512 part_of(const ScalePart& part, __m512i lanes, __mmask16 decimal) noexcept {
    return _mm512_mask_mov_ps(_mm512_permutex2var_ps(part.binary_first, lanes, part.binary_second), decimal,
                              _mm512_permutex2var_ps(part.decimal_first, lanes, part.decimal_second));
}

struct Sixteen {
    __m512 values;  // +0 for an invalid record, as the one-value decoder's
    __mmask16 valid;
};

NELDEC_AVX512_INLINE inline Sixteen decode_sixteen(const Step& s, __m512i bytes) noexcept {
    const __m512i lanes = _mm512_permutexvar_epi8(s.spread, bytes);
    const __mmask16 valid = _mm512_test_epi32_mask(lanes, _mm512_set1_epi32(control_byte::valid));
    const __mmask16 is_signed = _mm512_test_epi32_mask(lanes, _mm512_set1_epi32(control_byte::signed_mantissa));
    const __mmask16 decimal = _mm512_test_epi32_mask(lanes, _mm512_set1_epi32(control_byte::decimal_base));
    const __m512 mantissas =
        _mm512_cvtepi32_ps(_mm512_mask_srai_epi32(_mm512_srli_epi32(lanes, 16), is_signed, lanes, 16));
    const __m512 high = part_of(s.high, lanes, decimal);
    const __m512 low = part_of(s.low, lanes, decimal);
    return {_mm512_maskz_fmadd_ps(valid, mantissas, high, _mm512_mul_ps(mantissas, low)), valid};
}

// The bytes of a step: a whole 64 of them while they lie in the block, else
// those in the block alone, with a masked load, which is slow to meet memory.
NELDEC_AVX512_INLINE inline __m512i step_bytes(const Step& s, const std::uint8_t* bytes, std::size_t size,
                                               std::size_t offset) noexcept {
    if (size - offset >= 64) [[likely]] {
        return _mm512_loadu_si512(bytes + offset);
    }
    const std::size_t left = size - offset < s.bytes ? size - offset : s.bytes;
    return _mm512_maskz_loadu_epi8(_cvtu64_mask64((std::uint64_t{1} << left) - 1), bytes + offset);
}

// Records into the two arrays: the values, and the flags 0 or 1 a byte.
struct ArrayOut {
    float* values;
    std::uint8_t* valid;

    [[nodiscard]] std::uintptr_t address(std::size_t i) const noexcept {
        return reinterpret_cast<std::uintptr_t>(values + i);
    }
    static constexpr std::size_t record_bytes = sizeof(float);

    NELDEC_AVX512_INLINE static __m128i flags_of(const Sixteen& r) noexcept {
        return _mm_maskz_mov_epi8(r.valid, _mm_set1_epi8(1));
    }
    NELDEC_AVX512_INLINE void store(std::size_t i, const Sixteen& r) const noexcept {
        _mm512_storeu_ps(values + i, r.values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(valid + i), flags_of(r));
    }
    // values + i on a 64-byte line, which a streaming store needs; the
    // flags stream too when they are on a 16-byte boundary.
    NELDEC_AVX512_INLINE void stream(std::size_t i, const Sixteen& r, bool flags_aligned) const noexcept {
        _mm512_stream_ps(values + i, r.values);
        if (flags_aligned) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(valid + i), flags_of(r));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(valid + i), flags_of(r));
        }
    }
    [[nodiscard]] bool flags_aligned(std::size_t i) const noexcept {
        return reinterpret_cast<std::uintptr_t>(valid + i) % 16 == 0;
    }
    NELDEC_AVX512_INLINE void store_first(std::size_t i, const Sixteen& r, std::size_t n) const noexcept {
        const __mmask16 k = _cvtu32_mask16((1U << n) - 1);
        _mm512_mask_storeu_ps(values + i, k, r.values);
        _mm_mask_storeu_epi8(valid + i, k, flags_of(r));
    }
};

// DecodeResults are stored as pairs of 32-bit words: the valid flag, which
// leaves the padding bytes 0, then the value's bits.
static_assert(sizeof(DecodeResult) == 8 && offsetof(DecodeResult, value) == 4 && sizeof(bool) == 1);

struct ResultOut {
    DecodeResult* results;

    [[nodiscard]] std::uintptr_t address(std::size_t i) const noexcept {
        return reinterpret_cast<std::uintptr_t>(results + i);
    }
    static constexpr std::size_t record_bytes = sizeof(DecodeResult);

    struct Pairs {
        __m512i first;   // records 0-7
        __m512i second;  // records 8-15
    };
    NELDEC_AVX512_INLINE static Pairs pairs_of(const Sixteen& r) noexcept {
        const __m512i flags = _mm512_maskz_mov_epi32(r.valid, _mm512_set1_epi32(1));
        const __m512i values = _mm512_castps_si512(r.values);
        // Word 2k is flag k, word 2k + 1 value k, of the records in each half.
        const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const __m512i second = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        return {_mm512_permutex2var_epi32(flags, first, values), _mm512_permutex2var_epi32(flags, second, values)};
    }
    NELDEC_AVX512_INLINE void store(std::size_t i, const Sixteen& r) const noexcept {
        const Pairs p = pairs_of(r);
        _mm512_storeu_si512(results + i, p.first);
        _mm512_storeu_si512(results + i + 8, p.second);
    }
    NELDEC_AVX512_INLINE void stream(std::size_t i, const Sixteen& r, bool /*flags_aligned*/) const noexcept {
        const Pairs p = pairs_of(r);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(results + i), p.first);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(results + i + 8), p.second);
    }
    [[nodiscard]] static bool flags_aligned(std::size_t /*i*/) noexcept {
        return true;
    }
    NELDEC_AVX512_INLINE void store_first(std::size_t i, const Sixteen& r, std::size_t n) const noexcept {
        const Pairs p = pairs_of(r);
        const std::uint32_t words = 2 * static_cast<std::uint32_t>(n);
        const auto first = _cvtu32_mask16(words >= 16 ? 0xFFFFU : (1U << words) - 1);
        const auto second = _cvtu32_mask16(words <= 16 ? 0U : (1U << (words - 16)) - 1);
        _mm512_mask_storeu_epi32(results + i, first, p.first);
        _mm512_mask_storeu_epi32(results + i + 8, second, p.second);
    }
};

template <typename Out>
NELDEC_AVX512_INLINE inline std::size_t decode_all(const std::uint8_t* bytes, std::size_t size, RecordLayout layout,
                                                   std::size_t count, const Out& out) noexcept {
    const Step s = step_for(layout);
    const std::size_t stride = layout.stride;
    std::size_t i = 0;
    // A large block streams from where its output meets a cache line; the
    // records before go through the masked step.
    const std::uintptr_t line = 64;
    const bool streams = count * Out::record_bytes >= streaming_threshold && out.address(0) % Out::record_bytes == 0;
    if (streams) {
        const std::size_t first = (line - out.address(0) % line) % line / Out::record_bytes;
        if (first > 0) {
            out.store_first(0, decode_sixteen(s, step_bytes(s, bytes, size, 0)), first);
            i = first;
        }
        const bool flags_aligned = out.flags_aligned(i);
        for (; i + step <= count; i += step) {
            out.stream(i, decode_sixteen(s, step_bytes(s, bytes, size, i * stride)), flags_aligned);
        }
        _mm_sfence();
    }
    for (; i + step <= count; i += step) {
        out.store(i, decode_sixteen(s, step_bytes(s, bytes, size, i * stride)));
    }
    if (i < count) {
        out.store_first(i, decode_sixteen(s, step_bytes(s, bytes, size, i * stride)), count - i);
    }
    return count;
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

}  // namespace

NELDEC_AVX512 std::size_t decode_avx512(const std::uint8_t* bytes, std::size_t size, RecordLayout layout,
                                        std::size_t count, DecodeResult* results) noexcept {
    return decode_all(bytes, size, layout, count, ResultOut{results});
}

NELDEC_AVX512 std::size_t decode_avx512(const std::uint8_t* bytes, std::size_t size, RecordLayout layout,
                                        std::size_t count, float* values, std::uint8_t* valid) noexcept {
    return decode_all(bytes, size, layout, count, ArrayOut{values, valid});
}

}  // namespace neldec::inline v2::detail

#endif
