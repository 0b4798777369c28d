"""The C API from another language: Python's ctypes loads the shared
library by its path, the first argument, and encodes, decodes and writes a
text through the C ABI alone."""

import ctypes
import sys


class Encoding(ctypes.Structure):
    _fields_ = [("control", ctypes.c_uint8), ("high", ctypes.c_uint8), ("low", ctypes.c_uint8)]


class DecodeResult(ctypes.Structure):
    _fields_ = [("valid", ctypes.c_int), ("value", ctypes.c_float)]


class RecordLayout(ctypes.Structure):
    _fields_ = [("order", ctypes.c_int), ("stride", ctypes.c_size_t)]


OK, ROUND_DOWN, TEXT_EXACT, ORDER_LHC = 0, 1, 2, 3

library = ctypes.CDLL(sys.argv[1])
library.neldec_encode_text.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int,
                                       ctypes.POINTER(Encoding), ctypes.POINTER(ctypes.c_float)]
library.neldec_decode.argtypes = [Encoding]
library.neldec_decode.restype = DecodeResult
library.neldec_write_text.argtypes = [ctypes.c_float, ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t,
                                      ctypes.POINTER(ctypes.c_size_t)]
library.neldec_decode_records.argtypes = [ctypes.c_char_p, ctypes.c_size_t, RecordLayout,
                                          ctypes.POINTER(ctypes.c_float), ctypes.POINTER(ctypes.c_uint8),
                                          ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
library.neldec_status_name.restype = ctypes.c_char_p

encoding, value = Encoding(), ctypes.c_float()
status = library.neldec_encode_text(b"0.045", 5, ROUND_DOWN, ctypes.byref(encoding), ctypes.byref(value))
assert status == OK, library.neldec_status_name(status)
assert (encoding.control, encoding.high, encoding.low) == (0x7A, 0xAF, 0xC7)

result = library.neldec_decode(Encoding(0x7D, 0x00, 0x2D))
assert result.valid == 1 and result.value == ctypes.c_float(0.045).value

text, length = ctypes.create_string_buffer(193), ctypes.c_size_t()
assert library.neldec_write_text(result.value, TEXT_EXACT, text, len(text), ctypes.byref(length)) == OK
assert text.value == b"0.04500000178813934326171875" and length.value == len(text.value)

values, valid, count = (ctypes.c_float * 2)(), (ctypes.c_uint8 * 2)(), ctypes.c_size_t()
records = bytes.fromhex("2D007D 010030")
assert library.neldec_decode_records(records, len(records), RecordLayout(ORDER_LHC, 3), values, valid, 2,
                                     ctypes.byref(count)) == OK
assert count.value == 2 and list(valid) == [1, 0] and list(values) == [result.value, 0.0]
assert library.neldec_status_name(5) == b"invalid_argument"
print("ctypes: encoded, decoded and written through the C API")
