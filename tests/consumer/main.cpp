#include <neldec/hex_argument.hpp>
#include <neldec/three_byte_value.hpp>

int main() {
    const neldec::DecodeResult result = neldec::decode_three_byte_value(
        neldec::parse_hex_argument("7F"), neldec::parse_hex_argument("00"), neldec::parse_hex_argument("01"));
    return result.valid && result.value == 0.1F ? 0 : 1;
}
