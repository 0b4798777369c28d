#pragma once

// The page's entry points, as its JavaScript calls them: texts in as
// (pointer, size), answers out as a JSON text alive until the next call.
// Built natively too, for the tests that hold them to nelfp.
#include <cstddef>
#include <cstdint>

extern "C" {

const char* neldec_names();
const char* neldec_explain(int control, int high, int low);
const char* neldec_read_bytes(const char* text, std::size_t size);
int neldec_read_byte(const char* text, std::size_t size);
const char* neldec_encode(const char* number, std::size_t size, const char* rounding, std::size_t rounding_size);
std::uint8_t* neldec_dump_room(std::size_t size, const char* name, std::size_t name_size);
// A chosen file's bytes, given in the room, read as "binary", "hex" or
// "auto" (told apart); otherwise neldec_dump_decode takes them as packed.
const char* neldec_dump_file(const char* form, std::size_t form_size, const char* radix, std::size_t radix_size);
// A dump's text, pasted or from a file; its offsets' radix ("o", "d", "x")
// may be stated, or left out with a size of 0.
const char* neldec_dump_text(const char* text, std::size_t size, const char* radix, std::size_t radix_size);
// The skip and the stride as the page's fields give them; whole numbers of
// bytes, or refused.
const char* neldec_dump_decode(const char* order, std::size_t order_size, double skip, double stride);
const float* neldec_dump_values();
const std::uint8_t* neldec_dump_valid();
const char* neldec_dump_rows(std::size_t first, std::size_t count, const char* format, std::size_t format_size);
const char* neldec_dump_csv(std::size_t first, std::size_t count, const char* format, std::size_t format_size);
std::size_t neldec_answer_size();
// The offset of the room's first byte, for a stretch of a file's records
// given in the room: the rows' and the CSV's offsets count from it.
void neldec_dump_place(double origin);

// A file read in blocks (stream_exports.cpp).
const char* neldec_stream_start(const char* form, std::size_t form_size, const char* radix, std::size_t radix_size,
                                const char* order, std::size_t order_size, double skip, double stride);
std::uint8_t* neldec_stream_room(std::size_t size);
const char* neldec_stream_feed(std::size_t size);
const char* neldec_stream_finish();
const float* neldec_stream_values();
const std::uint8_t* neldec_stream_valid();
const std::uint8_t* neldec_stream_bytes();
}
