#include "console_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "output/checked_output.hpp"

// The banner's box is drawn in code page 437, as on the DOS and Windows
// consoles, or in UTF-8 for today's terminals; the build chooses.
#if NELDEC_CONSOLE_CP437
#define BOX_TOP_LEFT "\xC9"
#define BOX_TOP_RIGHT "\xBB"
#define BOX_BOTTOM_LEFT "\xC8"
#define BOX_BOTTOM_RIGHT "\xBC"
#define BOX_HORIZONTAL "\xCD"
#define BOX_VERTICAL "\xBA"
#else
#define BOX_TOP_LEFT "\u2554"
#define BOX_TOP_RIGHT "\u2557"
#define BOX_BOTTOM_LEFT "\u255A"
#define BOX_BOTTOM_RIGHT "\u255D"
#define BOX_HORIZONTAL "\u2550"
#define BOX_VERTICAL "\u2551"
#endif

#define BOX_HORIZONTAL_4 BOX_HORIZONTAL BOX_HORIZONTAL BOX_HORIZONTAL BOX_HORIZONTAL
#define BOX_HORIZONTAL_29                                                                                 \
    BOX_HORIZONTAL_4 BOX_HORIZONTAL_4 BOX_HORIZONTAL_4 BOX_HORIZONTAL_4 BOX_HORIZONTAL_4 BOX_HORIZONTAL_4 \
        BOX_HORIZONTAL_4 BOX_HORIZONTAL

#define BANNER_TITLE "NELVAK Floating Point Decoder"
#define BANNER_VERSION "Version 1.00         10/06/95"

// The box closes only if both texts are as wide as the border runs.
static_assert(sizeof(BANNER_TITLE) - 1 == 29);
static_assert(sizeof(BANNER_VERSION) - 1 == 29);
static_assert(sizeof(BOX_HORIZONTAL_29) == 29 * (sizeof(BOX_HORIZONTAL) - 1) + 1);

namespace neldec_console {

void print_banner() {
    neldec_output::write_out(BOX_TOP_LEFT BOX_HORIZONTAL_29 BOX_TOP_RIGHT "\n");
    neldec_output::write_out(BOX_VERTICAL BANNER_TITLE BOX_VERTICAL "\n");
    neldec_output::write_out(BOX_VERTICAL BANNER_VERSION BOX_VERTICAL "\n");
    neldec_output::write_out(BOX_BOTTOM_LEFT BOX_HORIZONTAL_29 BOX_BOTTOM_RIGHT "\n");
    neldec_output::write_out("\n");
}

void print_usage_error() {
    neldec_output::write_out(
        "*** ERROR ***\n"
        "You must supply 3 arguments!\n"
        "\n"
        "Syntax:\tNELDEC Byte2 Byte1 Byte0\n");
}

void print_invalid_data() {
    neldec_output::write_out("Data Is Invalid!\n");
}

void print_answer(float value) {
    // The C library's own digits, as ever: every decodable value fits.
    std::array<char, 128> text{};
    const int length = std::snprintf(text.data(), text.size(), "The answer is %2.2f\n", static_cast<double>(value));
    neldec_output::write_out(std::string_view(text.data(), static_cast<std::size_t>(std::max(length, 0))));
}

int finish_output(int status) {
    return neldec_output::finish_output("neldec", status, 1);
}

}  // namespace neldec_console
