// The page's entry points into the library, for its JavaScript to call.
// Texts come in as (pointer, size) in the module's heap, where the page
// copies them with malloc and frees them after the call, so that a text of
// any length fits; answers go out as a JSON text alive until the next call.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "converter.hpp"

namespace {

std::string& answer() {
    static std::string text;
    return text;
}

const char* give(std::string json) {
    answer() = std::move(json);
    return answer().c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* neldec_names() {
    return give(neldec_web::names_json());
}

EMSCRIPTEN_KEEPALIVE const char* neldec_explain(int control, int high, int low) {
    return give(neldec_web::explain_json(
        {static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)}));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_read_bytes(const char* text, std::size_t size) {
    return give(neldec_web::read_bytes_json({text, size}));
}

EMSCRIPTEN_KEEPALIVE int neldec_read_byte(const char* text, std::size_t size) {
    return neldec_web::read_byte({text, size});
}

EMSCRIPTEN_KEEPALIVE const char* neldec_encode(const char* number, std::size_t size, const char* rounding,
                                               std::size_t rounding_size) {
    return give(neldec_web::encode_json({number, size}, {rounding, rounding_size}));
}
}
