#include <neldec/neldec.hpp>

// Only the public headers are on a consumer's include path.
#if __has_include(<decoding/hex_argument.hpp>) || __has_include(<console_text.hpp>) || __has_include(<scale_table.hpp>)
#error "the library's private headers are visible to its users"
#endif

static_assert(neldec::decode({0x7F, 0x00, 0x01}).value == 0.1F);

int main() {
    // The 1.x calls, one of them deprecated: it warns, and still links.
    const neldec::DecodeResult result = neldec::decode_three_byte_value(
        neldec::parse_hex_argument("7F"), neldec::parse_hex_argument("00"), neldec::parse_hex_argument("01"));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const neldec::EncodeResult encoded = neldec::encode_three_byte_value("0.1");
#pragma GCC diagnostic pop
    const bool one_x =
        result.valid && result.value == 0.1F && encoded.value == 0.1F && encoded.encoding.control == 0x7F;
    // The 2.x ones.
    const neldec::EncodeResult from_double = neldec::encode(0.045, neldec::Rounding::nearest);
    const neldec::Explanation explained = neldec::explain(from_double.encoding);
    const bool two_x = from_double.encoding == neldec::Encoding{0x7D, 0x00, 0x2D} && explained.fixed.view() == "0.05" &&
                       neldec::version.starts_with("2.");
    return one_x && two_x ? 0 : 1;
}
