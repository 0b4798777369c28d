#pragma once

// The program's texts as its users see them, written out independently of
// the program's own sources.
#include <string>

namespace test_support {

struct Box {
    const char* top_left;
    const char* top_right;
    const char* bottom_left;
    const char* bottom_right;
    const char* horizontal;
    const char* vertical;
};

#if NELDEC_CONSOLE_CP437
inline constexpr Box box{"\xC9", "\xBB", "\xC8", "\xBC", "\xCD", "\xBA"};
#else
inline constexpr Box box{"╔", "╗", "╚", "╝", "═", "║"};
#endif

inline std::string box_line(const char* left, const char* middle, int repeats, const char* right) {
    std::string line = left;
    for (int i = 0; i < repeats; ++i) {
        line += middle;
    }
    return line.append(right).append("\n");
}

inline const std::string banner = box_line(box.top_left, box.horizontal, 29, box.top_right) +
                                  box_line(box.vertical, "NELVAK Floating Point Decoder", 1, box.vertical) +
                                  box_line(box.vertical, "Version 1.00         10/06/95", 1, box.vertical) +
                                  box_line(box.bottom_left, box.horizontal, 29, box.bottom_right) + "\n";

inline const std::string usage_error =
    "*** ERROR ***\n"
    "You must supply 3 arguments!\n"
    "\n"
    "Syntax:\tNELDEC Byte2 Byte1 Byte0\n";
inline const std::string invalid = "Data Is Invalid!\n";

// What the program writes, with the line ends its platform's text streams use.
inline std::string as_written(const std::string& text) {
#ifdef _WIN32
    std::string result;
    for (const char c : text) {
        result += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return result;
#else
    return text;
#endif
}

}  // namespace test_support
