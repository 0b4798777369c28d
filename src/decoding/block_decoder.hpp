#pragma once

// The block decoder's kernels, one for each instruction set, behind
// decode_records(), which takes the fastest that runs here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <neldec/three_byte_value.hpp>

#include "kernels.hpp"

namespace neldec::inline v2::detail {

// decode_records() through the kernel named, for the tests and benchmarks
// to hold every kernel to the same results: the portable loops where that
// kernel does not run here or takes no such layout.
std::size_t decode_records_with(Kernel kernel, std::span<const std::uint8_t> bytes, RecordLayout layout,
                                std::span<DecodeResult> results) noexcept;
std::size_t decode_records_with(Kernel kernel, std::span<const std::uint8_t> bytes, RecordLayout layout,
                                std::span<float> values, std::span<std::uint8_t> valid) noexcept;

// The vector kernels. Each takes records three or four bytes apart, decodes
// them from the first on, up to `count`, and returns how many it did: the
// portable loop does the rest. They read no byte of the `size` bytes' block
// beyond its end, and write no output slot beyond `count`.
std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                        DecodeResult* results) noexcept;
std::size_t decode_avx2(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                        float* values, std::uint8_t* valid) noexcept;
std::size_t decode_avx512(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                          DecodeResult* results) noexcept;
std::size_t decode_avx512(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                          float* values, std::uint8_t* valid) noexcept;
std::size_t decode_neon(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                        DecodeResult* results) noexcept;
std::size_t decode_neon(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                        float* values, std::uint8_t* valid) noexcept;
std::size_t decode_wasm_simd(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                             DecodeResult* results) noexcept;
std::size_t decode_wasm_simd(const std::uint8_t* bytes, std::size_t size, RecordLayout layout, std::size_t count,
                             float* values, std::uint8_t* valid) noexcept;

// Where the control, high and low bytes lie in a record of `order`, as
// read_record() says: the kernels' byte shuffles are made from it.
struct FieldPositions {
    std::uint8_t control;
    std::uint8_t high;
    std::uint8_t low;
};

[[nodiscard]] constexpr FieldPositions field_positions(ByteOrder order) noexcept {
    constexpr std::array<std::uint8_t, 3> positions = {0, 1, 2};
    const Encoding fields = read_record(positions.data(), order);
    return {fields.control, fields.high, fields.low};
}

// Each scale as two floats, the float nearest to it and the float nearest
// to what that leaves, by the control byte's low six bits. For a mantissa m,
// fma(m, high, m * low) rounds once a product within about 2^-48 of m times
// the scale; for every mantissa and scale that is the one-value decoder's
// float, as the tests check on every input. The vector kernels so decode in
// float alone.
struct SplitScales {
    std::array<float, 64> high;
    std::array<float, 64> low;
};

constexpr SplitScales split_of(const std::array<double, 64>& doubles) noexcept {
    SplitScales split{};
    for (std::size_t i = 0; i < doubles.size(); ++i) {
        split.high[i] = static_cast<float>(doubles[i]);
        split.low[i] = static_cast<float>(doubles[i] - static_cast<double>(split.high[i]));
    }
    return split;
}
inline constexpr SplitScales split_scales = split_of(scales);

// Past this many bytes of output, the AVX-512 kernel writes around the
// caches: a block that large would only push out what they hold, and it
// reaches memory at full speed only so.
inline constexpr std::size_t streaming_threshold = std::size_t{16} << 20U;

}  // namespace neldec::inline v2::detail
