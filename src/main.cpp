/*
 * Turns three command-line words into one printed number: each is parsed as hex, the three are
 * decoded together, and the outcome picks both the message and the exit status.
 */
#include <cstdint>
#include <cstdlib>

#include <neldec/hex_argument.hpp>
#include <neldec/three_byte_value.hpp>
#include "console_text.hpp"

// neldec Byte2 Byte1 Byte0: decodes one three-byte value and prints it.
int main(int argc, char* argv[]) {
    using namespace neldec;
    using namespace neldec_console;

    print_banner();
    // argv[0] counts too, so three operands make four.
    if (argc != 4) {
        print_usage_error();
        return finish_output(EXIT_FAILURE);
    }

    const std::uint16_t control = parse_hex_argument(argv[1]);
    const std::uint16_t high = parse_hex_argument(argv[2]);
    const std::uint16_t low = parse_hex_argument(argv[3]);
    const DecodeResult result = decode_three_byte_value(control, high, low);
    if (!result.valid) {
        print_invalid_data();
        return finish_output(EXIT_FAILURE);
    }
    print_answer(result.value);
    return finish_output(EXIT_SUCCESS);
}
