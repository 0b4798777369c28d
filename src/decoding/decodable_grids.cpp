/*
 * Builds both signs' grid tables at compile time.
 */
#include "decodable_grids.hpp"

namespace neldec::inline v2::detail {

// External linkage comes from the header's extern declaration; constexpr alone would make it
// internal.
constexpr std::array<Side, 2> sides = {side_of(65535), side_of(32768)};

}  // namespace neldec::inline v2::detail
