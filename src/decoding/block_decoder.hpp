#pragma once

#include <cstddef>
#include <cstdint>

#include <neldec/three_byte_value.hpp>

namespace neldec::inline v2::detail {

// The block decoder's loop for every machine, which the tests hold to the
// same results as the fast one.
void decode_records_portably(const std::uint8_t* records, DecodeResult* results, std::size_t count) noexcept;

}  // namespace neldec::inline v2::detail
