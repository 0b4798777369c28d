#pragma once

// The program's texts as its users see them, written out independently of
// the program's own sources.
#include <string>

namespace test_support {

inline std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

#if NELDEC_CONSOLE_CP437
inline const std::string banner = "\xC9" + repeated("\xCD", 29) + "\xBB\n"
                                  "\xBANELVAK Floating Point Decoder\xBA\n"
                                  "\xBAVersion 1.00         10/06/95\xBA\n"
                                  "\xC8" + repeated("\xCD", 29) + "\xBC\n"
                                  "\n";
#else
inline const std::string banner = "╔" + repeated("═", 29) + "╗\n"
                                  "║NELVAK Floating Point Decoder║\n"
                                  "║Version 1.00         10/06/95║\n"
                                  "╚" + repeated("═", 29) + "╝\n"
                                  "\n";
#endif

inline const std::string usage_error = "*** ERROR ***\n"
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
