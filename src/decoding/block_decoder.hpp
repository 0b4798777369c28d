#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2::detail {

// The block decoder's loops for every machine, which the tests hold to the
// same results as the fast ones: decode_records() without the vector kernel.
std::size_t decode_records_portably(std::span<const std::uint8_t> bytes, RecordLayout layout,
                                    std::span<DecodeResult> results) noexcept;
std::size_t decode_records_portably(std::span<const std::uint8_t> bytes, RecordLayout layout, std::span<float> values,
                                    std::span<std::uint8_t> valid) noexcept;

}  // namespace neldec::inline v2::detail
