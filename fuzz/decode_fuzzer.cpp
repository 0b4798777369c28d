// Runs the program's decoding path on any three texts (the input split at
// its first two NUL bytes) and checks what must hold for every value; and
// decodes the input's bytes as blocks of records, packed and four bytes
// apart, through every block decoder, which must give decode()'s results.
#include <neldec/hex_argument.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "block_decoder.hpp"
#include "kernels.hpp"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool is_two_decimal_number(const char* text) {
    if (*text == '-') {
        ++text;
    }
    const char* digits = text;
    while (*text >= '0' && *text <= '9') {
        ++text;
    }
    return text > digits && text[0] == '.' && text[1] >= '0' && text[1] <= '9' && text[2] >= '0' && text[2] <= '9' &&
           text[3] == '\0';
}

void check_blocks(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, std::min<std::size_t>(size, 1024));
    std::array<neldec::DecodeResult, 342> results{};
    std::array<float, 342> values{};
    std::array<std::uint8_t, 342> flags{};
    for (const neldec::RecordLayout layout :
         {neldec::RecordLayout{}, neldec::RecordLayout{neldec::ByteOrder::low_high_control, 4}}) {
        const std::size_t count = neldec::record_count(bytes.size(), layout);
        for (const neldec::detail::Kernel kernel : neldec::detail::every_kernel) {
            if (!neldec::detail::runs_here(kernel)) {
                continue;
            }
            check(neldec::detail::decode_records_with(kernel, bytes, layout, results) == count);
            check(neldec::detail::decode_records_with(kernel, bytes, layout, values, flags) == count);
            for (std::size_t i = 0; i < count; ++i) {
                const neldec::DecodeResult one =
                    neldec::decode(neldec::read_record(bytes.data() + i * layout.stride, layout.order));
                check(results[i].valid == one.valid && std::signbit(results[i].value) == std::signbit(one.value) &&
                      results[i].value == one.value);
                check(flags[i] == (one.valid ? 1 : 0) && std::signbit(values[i]) == std::signbit(one.value) &&
                      values[i] == one.value);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_blocks(data, size);
    // The std::string keeps any bytes after the second NUL in the third text;
    // c_str() ends each at its first NUL, as a real argument would.
    std::string texts[3];
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && at < 2) {
            ++at;
        } else {
            texts[at] += static_cast<char>(data[i]);
        }
    }
    const std::uint16_t control = neldec::parse_hex_argument(texts[0].c_str());
    const std::uint16_t high = neldec::parse_hex_argument(texts[1].c_str());
    const std::uint16_t low = neldec::parse_hex_argument(texts[2].c_str());
    const neldec::DecodeResult result = neldec::decode_three_byte_value(control, high, low);

    check(result.valid == ((control & 0x40U) != 0));
    if (!result.valid) {
        return 0;
    }
    const unsigned word = (high * 256U + low) & 0xFFFFU;
    const bool negative = (control & 0x80U) != 0 && word >= 0x8000U;
    const float magnitude = std::fabs(result.value);
    check(std::isfinite(result.value));
    check(word == 0 ? result.value == 0.0F : magnitude >= 1e-16F && magnitude <= 65535e15F);
    check(std::signbit(result.value) == negative);

    char line[64];
    const int length = std::snprintf(line, sizeof line, "%2.2f", static_cast<double>(result.value));
    check(length > 0 && static_cast<std::size_t>(length) < sizeof line);
    check(is_two_decimal_number(line));
    return 0;
}
