// The encoder of doubles and floats. A double is an exact binary fraction,
// so its bracket of decodable values holds it at once, and every comparison
// that decides its rounding is one of doubles.
#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "decodable_grids.hpp"

namespace neldec::inline v2 {
namespace {

using detail::Bracket;
using detail::bracket;
using detail::choose_value;
using detail::not_a_number;

// Inlined into the block loop, which then stores the result's parts
// directly instead of through the returned struct.
NELDEC_INLINE EncodeResult encode_double(double number, Rounding rounding) noexcept {
    if (std::isnan(number)) {
        return not_a_number;
    }
    const bool negative = number < 0;
    const double magnitude = std::fabs(number);
    const Bracket b = bracket(magnitude, negative);
    return choose_value(b, negative, rounding, [magnitude](double v) {
        return static_cast<int>(magnitude > v) - static_cast<int>(magnitude < v);
    });
}

template <Rounding rounding, typename Number>
void encode_each(std::span<const Number> numbers, std::span<Encoding> encodings, std::span<EncodeStatus> statuses,
                 std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const EncodeResult result = encode_double(static_cast<double>(numbers[i]), rounding);
        encodings[i] = result.encoding;
        statuses[i] = result.status;
    }
}

// One loop for each mode, so that each compiles to its mode's steps alone.
template <typename Number>
std::size_t encode_block(std::span<const Number> numbers, std::span<Encoding> encodings,
                         std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    const std::size_t count = std::min({numbers.size(), encodings.size(), statuses.size()});
    switch (rounding) {
    case Rounding::down:
        encode_each<Rounding::down>(numbers, encodings, statuses, count);
        break;
    case Rounding::up:
        encode_each<Rounding::up>(numbers, encodings, statuses, count);
        break;
    case Rounding::toward_zero:
        encode_each<Rounding::toward_zero>(numbers, encodings, statuses, count);
        break;
    case Rounding::nearest:
    default:
        encode_each<Rounding::nearest>(numbers, encodings, statuses, count);
        break;
    }
    return count;
}

}  // namespace

EncodeResult encode(double number, Rounding rounding) noexcept {
    return encode_double(number, rounding);
}

EncodeResult encode(float number, Rounding rounding) noexcept {
    return encode(static_cast<double>(number), rounding);
}

std::size_t encode_values(std::span<const double> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return encode_block(numbers, encodings, statuses, rounding);
}

std::size_t encode_values(std::span<const float> numbers, std::span<Encoding> encodings,
                          std::span<EncodeStatus> statuses, Rounding rounding) noexcept {
    return encode_block(numbers, encodings, statuses, rounding);
}

}  // namespace neldec::inline v2
