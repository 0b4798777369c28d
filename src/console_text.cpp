#include "console_text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace neldec {

void print_banner() {
    std::printf(BOX_TOP_LEFT BOX_HORIZONTAL_29 BOX_TOP_RIGHT "\n");
    std::printf(BOX_VERTICAL BANNER_TITLE BOX_VERTICAL "\n");
    std::printf(BOX_VERTICAL BANNER_VERSION BOX_VERTICAL "\n");
    std::printf(BOX_BOTTOM_LEFT BOX_HORIZONTAL_29 BOX_BOTTOM_RIGHT "\n");
    std::printf("\n");
}

void print_usage_error() {
    std::printf("*** ERROR ***\n");
    std::printf("You must supply 3 arguments!\n");
    std::printf("\n");
    std::printf("Syntax:\tNELDEC Byte2 Byte1 Byte0\n");
}

void print_invalid_data() {
    std::printf("Data Is Invalid!\n");
}

void print_answer(float value) {
    std::printf("The answer is %2.2f\n", static_cast<double>(value));
}

int finish_output(int status) {
    // Nothing else in the program touches errno, so after a failed write it
    // still holds that write's reason when the failure surfaces only here.
    bool failed = std::ferror(stdout) != 0;
    int reason = errno;
    // Closing, not just flushing, also reports errors that surface only at close.
    if (std::fclose(stdout) != 0 && !failed) {  // NOLINT(cppcoreguidelines-owning-memory)
        failed = true;
        reason = errno;
    }
    if (!failed) {
        return status;
    }
    if (reason != 0) {
        std::fprintf(stderr, "neldec: write error: %s\n", std::strerror(reason));
    } else {
        std::fprintf(stderr, "neldec: write error\n");
    }
    return 1;
}

}  // namespace neldec
