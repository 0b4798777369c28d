// The worker's entry points: a file read in blocks, as stream.hpp says.
// Texts come in and answers go out as wasm_exports.cpp's do.
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <cstddef>
#include <cstdint>
#include <string>

#include "stream.hpp"
#include "wasm_exports.hpp"

namespace {

neldec_web::Stream& stream() {
    static neldec_web::Stream held;
    return held;
}

std::string& stream_answer() {
    static std::string text;
    return text;
}

const char* give(std::string json) {
    stream_answer() = std::move(json);
    return stream_answer().c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* neldec_stream_start(const char* form, std::size_t form_size, const char* radix,
                                                     std::size_t radix_size, const char* order, std::size_t order_size,
                                                     double skip, double stride) {
    return give(
        neldec_web::start_stream(stream(), {form, form_size}, {radix, radix_size}, {order, order_size}, skip, stride));
}

// Room for the next block of `size` bytes, which the page copies in.
EMSCRIPTEN_KEEPALIVE std::uint8_t* neldec_stream_room(std::size_t size) {
    stream().room.resize(size);
    return stream().room.data();
}

EMSCRIPTEN_KEEPALIVE const char* neldec_stream_feed(std::size_t size) {
    return give(neldec_web::feed_stream(stream(), std::span(stream().room).first(size)));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_stream_finish() {
    return give(neldec_web::finish_stream(stream()));
}

EMSCRIPTEN_KEEPALIVE const float* neldec_stream_values() {
    return stream().values.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* neldec_stream_valid() {
    return stream().valid.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* neldec_stream_bytes() {
    return stream().bytes.data();
}
}
