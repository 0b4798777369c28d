#include <neldec/neldec.hpp>

// Only the public headers are on a consumer's include path.
#if __has_include(<decoding/hex_argument.hpp>) || __has_include(<console_text.hpp>) || __has_include(<scale_table.hpp>)
#error "the library's private headers are visible to its users"
#endif

int main() {
    const neldec::DecodeResult result = neldec::decode_three_byte_value(
        neldec::parse_hex_argument("7F"), neldec::parse_hex_argument("00"), neldec::parse_hex_argument("01"));
    const neldec::EncodeResult encoded = neldec::encode_three_byte_value("0.1");
    return result.valid && result.value == 0.1F && encoded.value == 0.1F && encoded.encoding.control == 0x7F ? 0 : 1;
}
