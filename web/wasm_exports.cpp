// The page's entry points into the library, for its JavaScript to call.
#include <emscripten/emscripten.h>

#include <string>

#include "converter.hpp"

namespace {

// The last answer, alive until the next call; the page copies it at once.
std::string& answer() {
    static std::string text;
    return text;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* neldec_explain(int control, int high, int low) {
    answer() = neldec_web::explain_json(static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(high),
                                        static_cast<std::uint8_t>(low));
    return answer().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* neldec_encode(const char* number, int rounding) {
    answer() = neldec_web::encode_json(number, rounding);
    return answer().c_str();
}
}
