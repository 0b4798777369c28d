/* neldec.h: the three-byte floating-point library for C99 and later, for
   C++, and for any language that calls C (ctypes, P/Invoke, cgo, Rust's
   FFI).

   A three-byte value is a control byte and a 16-bit mantissa:
     value = mantissa * base ^ exponent, rounded to single precision,
   with the control byte's bit 7 making the mantissa signed, bit 6 saying
   the value is valid, bit 5 choosing base 10 over base 2 and bits 4-0 the
   exponent, -16 to 15.

   Every call is the C++ library's (<neldec/neldec.hpp>) underneath. Nothing
   allocates, does I/O, keeps state or depends on the locale; every call
   may run on any thread at any time. The calls that can fail return a
   status, NELDEC_OK (0) or one of the others below; the choices (byte
   orders, roundings, text formats) are ints with fixed values. */
#ifndef NELDEC_NELDEC_H
#define NELDEC_NELDEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define NELDEC_NOEXCEPT noexcept
extern "C" {
#else
#define NELDEC_NOEXCEPT
#endif

/* Statuses. The first three are those of encoding, with the values the
   C++ library's EncodeStatus and the Python module's OK, NOT_A_NUMBER and
   OUT_OF_RANGE have. */
enum {
    NELDEC_OK = 0,
    NELDEC_NOT_A_NUMBER = 1,     /* the text is not a decimal number, or the number is NaN */
    NELDEC_OUT_OF_RANGE = 2,     /* no decodable value fits the number and the rounding */
    NELDEC_NOT_DECODABLE = 3,    /* no encoding decodes to the float */
    NELDEC_BUFFER_TOO_SMALL = 4, /* the text and its NUL do not fit the buffer */
    NELDEC_INVALID_ARGUMENT = 5  /* an unknown choice or name, a stride below 3, a null pointer */
};

/* Where the three bytes of each record lie, in the order they are stored:
   control, high and low. CHL is neldec's order; LHC a little-endian
   mantissa followed by the control byte. */
enum {
    NELDEC_ORDER_CHL = 0,
    NELDEC_ORDER_CLH = 1,
    NELDEC_ORDER_HLC = 2,
    NELDEC_ORDER_LHC = 3,
    NELDEC_ORDER_HCL = 4,
    NELDEC_ORDER_LCH = 5
};

/* Which decodable value a number goes to when it is none itself. */
enum {
    NELDEC_ROUND_NEAREST = 0,    /* the nearest; exactly halfway, the one nearer zero */
    NELDEC_ROUND_DOWN = 1,       /* the largest at or below the number */
    NELDEC_ROUND_UP = 2,         /* the smallest at or above it */
    NELDEC_ROUND_TOWARD_ZERO = 3 /* down for a number of zero or above, up for a negative one */
};

/* The texts of a value. */
enum {
    NELDEC_TEXT_FIXED = 0,    /* two decimals, as neldec prints: "0.05" */
    NELDEC_TEXT_SHORTEST = 1, /* the shortest that reads back as the same float: "0.045" */
    NELDEC_TEXT_EXACT = 2     /* every digit of the float: "0.04500000178813934326171875" */
};

/* No text is longer than this: a buffer of NELDEC_MAX_TEXT_LENGTH + 1
   bytes holds any text and its NUL. */
#define NELDEC_MAX_TEXT_LENGTH 192

/* The three bytes of one value, in neldec's order: three plain bytes, so
   an array of n of them is 3n bytes of records. */
typedef struct neldec_encoding {
    uint8_t control;
    uint8_t high;
    uint8_t low;
} neldec_encoding;

typedef struct neldec_decode_result {
    int valid;   /* 1 when bit 6 of the control byte is set, else 0 */
    float value; /* the decoded number when valid, else 0 */
} neldec_decode_result;

/* Records in a block of bytes: record k's three bytes start at k * stride,
   in `order`; the bytes between records are not read. A header before the
   first record is left out by starting the block after it. */
typedef struct neldec_record_layout {
    int order;     /* NELDEC_ORDER_... */
    size_t stride; /* at least 3 */
} neldec_record_layout;

/* The library's version, "2.0.0": the one the program runs with, which
   for a shared library may be newer than the one it was built against. */
const char* neldec_version(void) NELDEC_NOEXCEPT;

/* Decodes three bytes. Every valid value is finite and normal (or zero),
   and is the exact product correctly rounded to float. */
neldec_decode_result neldec_decode(neldec_encoding encoding) NELDEC_NOEXCEPT;

/* How many whole records `size` bytes hold: a record counts when its three
   bytes are there, even if the rest of its stride is not. 0 for a stride
   below 3 or an unknown order. */
size_t neldec_record_count(size_t size, neldec_record_layout layout) NELDEC_NOEXCEPT;

/* Decodes min(neldec_record_count(size, layout), capacity) records of
   bytes[0..size) into values (0 for an invalid record) and valid (1 or 0),
   sets *count to that number and returns NELDEC_OK. Nothing outside the
   arrays is read or written. NELDEC_INVALID_ARGUMENT, with *count 0 and
   nothing written, for an unknown order, a stride below 3, a null count, or
   a null array where there are bytes to read or room to write. */
int neldec_decode_records(const uint8_t* bytes, size_t size, neldec_record_layout layout, float* values, uint8_t* valid,
                          size_t capacity, size_t* count) NELDEC_NOEXCEPT;

/* Encodes the decimal number that the `length` characters at `text` denote,
   all of them (no NUL is needed, and none is read):
     [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
   with no blanks, exactly, whatever the count of digits or the exponent.
   Sets *encoding to the canonical encoding of the chosen value (the
   smallest |mantissa|, then the smallest control byte) and, unless value is
   null, *value to what it decodes to; returns NELDEC_OK. Otherwise
   NELDEC_NOT_A_NUMBER, NELDEC_OUT_OF_RANGE, or NELDEC_INVALID_ARGUMENT for
   an unknown rounding or a null pointer (text may be null when length is
   0), with *encoding 00 00 00 (whose valid bit is clear) and *value 0. */
int neldec_encode_text(const char* text, size_t length, int rounding, neldec_encoding* encoding,
                       float* value) NELDEC_NOEXCEPT;

/* The same for a double (a float converts to one exactly), which is an
   exact binary fraction, so the rounding is done once. -0 is 0 and NaN is
   NELDEC_NOT_A_NUMBER; +inf goes to the largest value under down and toward
   zero, -inf to the most negative under up and toward zero, and either is
   NELDEC_OUT_OF_RANGE otherwise. */
int neldec_encode_double(double number, int rounding, neldec_encoding* encoding, float* value) NELDEC_NOEXCEPT;

/* Writes the text of `value` in `format` (NELDEC_TEXT_...) and a NUL into
   buffer[0..size), sets *length (unless length is null) to the text's
   length without the NUL, and returns NELDEC_OK. NELDEC_BUFFER_TOO_SMALL
   when they do not fit (a text is never cut), NELDEC_INVALID_ARGUMENT for
   an unknown format or a null buffer; either way buffer holds "" when size
   is not 0, and *length is 0. */
int neldec_write_text(float value, int format, char* buffer, size_t size, size_t* length) NELDEC_NOEXCEPT;

/* neldec_write_text(value, NELDEC_TEXT_FIXED, ...), which a firmware that
   writes no other text calls so as to link no other: two decimals, as
   neldec prints. */
int neldec_write_fixed_text(float value, char* buffer, size_t size, size_t* length) NELDEC_NOEXCEPT;

/* The canonical encoding of `value` (-0 is 0): NELDEC_OK, or
   NELDEC_NOT_DECODABLE when no encoding decodes to it, with *encoding
   00 00 00. NELDEC_INVALID_ARGUMENT for a null encoding. */
int neldec_canonical_encoding(float value, neldec_encoding* encoding) NELDEC_NOEXCEPT;

/* The names of the choices and statuses, for command lines and messages:
   "chl", "clh", "hlc", "lhc", "hcl", "lch"; "nearest", "down", "up",
   "toward_zero"; "fixed", "shortest", "exact"; "ok", "not_a_number",
   "out_of_range", "not_decodable", "buffer_too_small", "invalid_argument".
   NULL for an unknown value. The strings are the library's, never freed. */
const char* neldec_byte_order_name(int order) NELDEC_NOEXCEPT;
const char* neldec_rounding_name(int rounding) NELDEC_NOEXCEPT;
const char* neldec_text_format_name(int format) NELDEC_NOEXCEPT;
const char* neldec_status_name(int status) NELDEC_NOEXCEPT;

/* The value of a choice from its name (a NUL-terminated string, compared
   exactly): NELDEC_OK, or NELDEC_INVALID_ARGUMENT for a name that is none
   of them or a null pointer, with *value left alone. */
int neldec_byte_order_named(const char* name, int* order) NELDEC_NOEXCEPT;
int neldec_rounding_named(const char* name, int* rounding) NELDEC_NOEXCEPT;
int neldec_text_format_named(const char* name, int* format) NELDEC_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef NELDEC_NOEXCEPT

#endif
