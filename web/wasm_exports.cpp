// The page's entry points into the library, for its JavaScript to call.
// Texts come in as (pointer, size) in the module's heap, where the page
// copies them with malloc and frees them after the call, so that a text of
// any length fits; answers go out as a JSON text alive until the next call.
#include "wasm_exports.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
// Built natively, for the tests, the entry points are plain functions.
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "converter.hpp"
#include "dump.hpp"

namespace {

std::string& answer() {
    static std::string text;
    return text;
}

neldec_web::Dump& dump() {
    static neldec_web::Dump held;
    return held;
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

// The dump panel. A file's bytes are copied by the page straight into the
// room this gives, at most longest_dump_file; 0 when it is more. Then
// neldec_dump_file may read them as "binary", "hex" or "auto" (told apart;
// the answer's "form" says which); neldec_dump_decode takes them as packed
// records otherwise.
EMSCRIPTEN_KEEPALIVE std::uint8_t* neldec_dump_room(std::size_t size, const char* name, std::size_t name_size) {
    dump() = {};
    if (size > neldec_web::longest_dump_file) {
        return nullptr;
    }
    dump().file.assign(name, name_size);
    dump().bytes.resize(size);
    return dump().bytes.data();
}

EMSCRIPTEN_KEEPALIVE const char* neldec_dump_file(const char* form, std::size_t form_size, const char* radix,
                                                  std::size_t radix_size) {
    return give(neldec_web::read_file(dump(), {form, form_size}, {radix, radix_size}));
}

// A pasted dump; the offsets' radix ("o", "d" or "x") may be given, or left
// out (size 0).
EMSCRIPTEN_KEEPALIVE const char* neldec_dump_text(const char* text, std::size_t size, const char* radix,
                                                  std::size_t radix_size) {
    dump() = {};
    return give(neldec_web::read_dump_text(dump(), {text, size}, {radix, radix_size}));
}

// The skip and the stride as the page's fields give them: any number, which
// must be a whole number of bytes.
EMSCRIPTEN_KEEPALIVE const char* neldec_dump_decode(const char* order, std::size_t order_size, double skip,
                                                    double stride) {
    return give(neldec_web::decode_dump(dump(), {order, order_size}, skip, stride));
}

EMSCRIPTEN_KEEPALIVE const float* neldec_dump_values() {
    return dump().values.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* neldec_dump_valid() {
    return dump().valid.data();
}

EMSCRIPTEN_KEEPALIVE const char* neldec_dump_rows(std::size_t first, std::size_t count, const char* format,
                                                  std::size_t format_size) {
    return give(neldec_web::dump_rows_json(dump(), first, count, {format, format_size}));
}

// A stretch of the CSV; its size in bytes is neldec_answer_size's.
EMSCRIPTEN_KEEPALIVE const char* neldec_dump_csv(std::size_t first, std::size_t count, const char* format,
                                                 std::size_t format_size) {
    return give(neldec_web::dump_csv(dump(), first, count, {format, format_size}));
}

// Offsets past 2^53 do not come from a file a browser reads.
EMSCRIPTEN_KEEPALIVE void neldec_dump_place(double origin) {
    dump().origin = origin > 0 ? static_cast<std::uint64_t>(origin) : 0;
}

EMSCRIPTEN_KEEPALIVE std::size_t neldec_answer_size() {
    return answer().size();
}
}
