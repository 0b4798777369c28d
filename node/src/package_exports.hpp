#pragma once

// The npm package's entry points, as its JavaScript calls them. Inputs come
// in as (pointer, size) in the module's heap; a call that fails returns -1
// (or null) and leaves its fault in neldec_npm_fault(): a JSON object of
// "code" (the name JavaScript's error carries), "type" ("TypeError" or
// "RangeError"), "message" and, for input read by lines, "line". Answers are
// alive until the next call. Built natively too, for the lint preset.
#include <cstddef>
#include <cstdint>

extern "C" {

const char* neldec_npm_fault();

// Plans a decode of size bytes in that layout (whole numbers of bytes; a
// count below 0 takes every record): the record count, or -1. The records
// are then decoded in runs, each run's bytes copied from the byte where its
// first record starts to the byte where the record after its last starts,
// or to the end: neldec_npm_decode_run decodes a run of `records` records
// from those bytes into values, NaN where a record is invalid, and valid
// flags, as the last plan lays them out.
double neldec_npm_decode_plan(std::size_t size, const char* order, std::size_t order_size, double skip, double stride,
                              double count);
double neldec_npm_record_start(double record);
void neldec_npm_decode_run(const std::uint8_t* bytes, std::size_t size, std::size_t records, float* values,
                           std::uint8_t* valid);

// The bytes of a hex dump or of hex pairs, in any form nelfp decode --hex
// reads ("7D 00 2D", "7d002d40", an xxd dump): their count, the bytes then
// in neldec_npm_dump_bytes(), or -1.
double neldec_npm_read_dump(const char* text, std::size_t size);
const std::uint8_t* neldec_npm_dump_bytes();

// Encodes a decimal text, or a number, under the rounding of that name:
// {"bytes":[125,0,45],"value":0.045,"hex":"7D002D"}, or null.
const char* neldec_npm_encode_text(const char* text, std::size_t size, const char* rounding, std::size_t rounding_size);
// A number's message shows it as `shown`, JavaScript's text of it.
const char* neldec_npm_encode_number(double number, const char* shown, std::size_t shown_size, const char* rounding,
                                     std::size_t rounding_size);

// The object nelfp explain --json writes, of three bytes or of a text of
// them ("7D 00 2D", "7D002D"); null for a text that is no three bytes.
const char* neldec_npm_explain(int control, int high, int low);
const char* neldec_npm_explain_text(const char* text, std::size_t size);

// The text of a float in the format of that name, or null.
const char* neldec_npm_text(float value, const char* format, std::size_t format_size);

// The names each choice takes, as the record policy lists them.
const char* neldec_npm_names();

// A stream of input read in blocks: "binary", "hex" or "text", in that
// layout and, for a hex dump, the offsets' radix ("", "o", "d", "x").
// Returns a handle, or -1.
int neldec_npm_stream_start(const char* input, std::size_t input_size, const char* order, std::size_t order_size,
                            double skip, double stride, double count, const char* radix, std::size_t radix_size);
// Hands over the next block of input (size 0: the input has ended). Then
// neldec_npm_stream_next gives its records a bounded run at a time: their
// count (0 once the block's are all given, or the count is reached), or -1
// for a fault in the input, after the records before it.
int neldec_npm_stream_feed(int stream, const std::uint8_t* bytes, std::size_t size);
double neldec_npm_stream_next(int stream);
// The offset of the first record of the last run (a dump's own offsets;
// for text, the offset of its line), and the run's values and flags.
double neldec_npm_stream_offset(int stream);
const float* neldec_npm_stream_values(int stream);
const std::uint8_t* neldec_npm_stream_valid(int stream);
// Whether the stream wants more input: false once the count is reached.
int neldec_npm_stream_wants(int stream);
void neldec_npm_stream_end(int stream);
}
