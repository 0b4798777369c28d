// Encodes any text in every rounding mode and checks what must hold for
// every number: each result decodes to its value in its canonical encoding,
// the modes agree on what is a number, and down <= nearest <= up; the fast
// path gives what the digit-by-digit one gives; the prefix encoder stops
// where a number ends; and the text's value, as a double, encodes as its
// nearest decodable value would. Eight bytes are also read as a double,
// whose encoding must be that of its exact decimal text, and the bytes as
// blocks of doubles and of floats, which every block encoder must encode
// as encode() does one at a time.
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "double_encoder.hpp"
#include "encoding_paths.hpp"
#include "kernels.hpp"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A double's exact value has at most 767 significant digits.
void check_double(const std::uint8_t* data) {
    double number = 0;
    std::memcpy(&number, data, sizeof number);
    if (!std::isfinite(number)) {
        return;
    }
    std::array<char, 1024> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), number, std::chars_format::scientific, 800);
    check(end.ec == std::errc{});
    const std::string_view exact(text.data(), static_cast<std::size_t>(end.ptr - text.data()));
    for (const neldec::Rounding mode :
         {neldec::Rounding::nearest, neldec::Rounding::down, neldec::Rounding::up, neldec::Rounding::toward_zero}) {
        const neldec::EncodeResult by_double = neldec::encode(number, mode);
        const neldec::EncodeResult by_text = neldec::detail::encode_by_digits(exact, mode);
        check(by_double.status == by_text.status && by_double.value == by_text.value &&
              by_double.encoding == by_text.encoding);
    }
}

template <typename Number>
void check_block(const std::uint8_t* data, std::size_t size) {
    std::array<Number, 64> numbers{};
    const std::size_t count = std::min(size / sizeof(Number), numbers.size());
    std::memcpy(numbers.data(), data, count * sizeof(Number));
    const std::span<const Number> block(numbers.data(), count);
    std::array<neldec::Encoding, 64> encodings{};
    std::array<neldec::EncodeStatus, 64> statuses{};
    for (const neldec::detail::Kernel kernel : neldec::detail::encoder_kernels) {
        if (!neldec::detail::runs_here(kernel)) {
            continue;
        }
        for (const neldec::Rounding mode :
             {neldec::Rounding::nearest, neldec::Rounding::down, neldec::Rounding::up, neldec::Rounding::toward_zero}) {
            check(neldec::detail::encode_values_with(kernel, block, encodings, statuses, mode) == count);
            for (std::size_t i = 0; i < count; ++i) {
                const neldec::EncodeResult one = neldec::encode(numbers[i], mode);
                check(statuses[i] == one.status && encodings[i] == one.encoding);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == sizeof(double)) {
        check_double(data);
    }
    check_block<double>(data, size);
    check_block<float>(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using neldec::EncodeStatus;
    using neldec::Rounding;
    std::array<neldec::EncodeResult, 4> r{};
    const std::array modes = {Rounding::down, Rounding::nearest, Rounding::up, Rounding::toward_zero};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        r[i] = neldec::encode(text, modes[i]);
        const neldec::EncodeResult slow = neldec::detail::encode_by_digits(text, modes[i]);
        check(slow.status == r[i].status && slow.value == r[i].value && slow.encoding == r[i].encoding);
        const neldec::EncodeCharsResult prefix =
            neldec::encode_from_chars(text.data(), text.data() + text.size(), modes[i]);
        if (r[i].status != EncodeStatus::not_a_number) {
            check(prefix.ptr == text.data() + text.size() && prefix.result.encoding == r[i].encoding);
        } else if (prefix.ptr != text.data()) {
            const std::string_view number = text.substr(0, static_cast<std::size_t>(prefix.ptr - text.data()));
            check(neldec::encode(number, modes[i]).encoding == prefix.result.encoding);
        }
        if (r[i].status == EncodeStatus::ok) {
            // The decoded value, as a double, is its own encoding.
            const neldec::EncodeResult again = neldec::encode(static_cast<double>(r[i].value), modes[i]);
            check(again.status == EncodeStatus::ok && again.value == r[i].value && again.encoding == r[i].encoding);
        }
        check((r[i].status == EncodeStatus::not_a_number) == (r[0].status == EncodeStatus::not_a_number));
        if (r[i].status != EncodeStatus::ok) {
            check(r[i].value == 0.0F && r[i].encoding.control == 0);
            continue;
        }
        const neldec::Encoding e = r[i].encoding;
        const neldec::DecodeResult d = neldec::decode_three_byte_value(e.control, e.high, e.low);
        check(d.valid && d.value == r[i].value);
        std::array<neldec::Encoding, neldec::max_encodings> all{};
        const std::size_t count = neldec::encodings_of(r[i].value, all);
        check(count > 0 && all[0].control == e.control && all[0].high == e.high && all[0].low == e.low);
    }
    const auto& [down, nearest, up, toward_zero] = r;
    if (down.status == EncodeStatus::ok && up.status == EncodeStatus::ok) {
        check(down.value <= up.value);
        check(nearest.status == EncodeStatus::ok);
        check(nearest.value == down.value || nearest.value == up.value);
        check(toward_zero.status == EncodeStatus::ok);
        check(toward_zero.value == down.value || toward_zero.value == up.value);
    }
    if (nearest.status == EncodeStatus::ok) {
        check(down.status != EncodeStatus::ok || down.value <= nearest.value);
        check(up.status != EncodeStatus::ok || nearest.value <= up.value);
    }
    if (r[0].status != EncodeStatus::not_a_number) {
        check(toward_zero.status == EncodeStatus::ok);  // zero lies on the side of every number
    }
    return 0;
}
