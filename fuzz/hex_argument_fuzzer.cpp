// Checks the argument reader against its rule, stated independently: the
// value of the last four digits of the leading run of hex digits, 0 for none.
#include <neldec/hex_argument.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly as long as the text, so a read past its end is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::size_t run = text.find_first_not_of("0123456789abcdefABCDEF");
    const std::size_t digits = run == std::string::npos ? text.size() : run;
    const std::size_t kept = digits < 4 ? digits : 4;
    unsigned expected = 0;
    const char* first = text.data() + digits - kept;
    std::from_chars(first, first + kept, expected, 16);

    if (neldec::parse_hex_argument(text.c_str()) != expected) {
        std::abort();
    }
    return 0;
}
