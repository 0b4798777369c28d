"""Three-byte floating-point values for numpy: decode dumps, encode numbers.

A three-byte value is a control byte and a 16-bit mantissa: value =
mantissa * base ** exponent, rounded to float32. Bit 7 of the control byte
makes the mantissa signed, bit 6 says the value is valid, bit 5 chooses base
10 over base 2, and bits 4-0 are the exponent, -16 to 15.

Every call is the C++ library neldec underneath, the same one the neldec and
nelfp programs use; the bulk calls release the GIL, and decode and encode
split a large array between threads (threads=0, the default: one a
processor this process may run on, up to 16, as nelfp -j 0; threads=1: this
thread alone). The result does not depend on the threads.

Numbers are encoded exactly, each rounded once: floats and numpy floats as
the binary fractions they are, ints of any size, fractions.Fraction,
decimal.Decimal and numpy.longdouble by their exact values, decimal strings
digit for digit.

Arrays of records
    decode(data, order="chl", skip=0, stride=3, count=None, invalid="nan",
           threads=0) -> (float32 values, bool valid)
    encode(numbers, rounding="nearest", threads=0)
        -> ((n, 3) uint8 encodings, float32 values, uint8 statuses)
    texts(values, format="shortest") -> array of str
    decode_dask(path, ...) -> (dask values, dask valid), for files larger
        than memory or a cluster

One value
    decode_value(0x7D, 0x00, 0x2D) -> 0.04500000178813934
    encode_value("0.045") -> Encoding(7D 00 2D)
    canonical_encoding(value), encodings_of(value)
    text(value, format="shortest"), explain(0x7D, 0x00, 0x2D) -> dict

Data may be bytes, a bytearray, a memoryview, a numpy uint8 array (a
numpy.memmap too) or anything with the buffer protocol. Bad arguments raise
TypeError (a wrong type or dtype) or ValueError (a wrong shape, length,
layout or name).

The names the calls take: ROUNDINGS, BYTE_ORDERS, TEXT_FORMATS; the
statuses encode gives: OK, NOT_A_NUMBER, OUT_OF_RANGE.
"""

import decimal
import numbers as _numbers_abc
import operator
import os
import stat
from fractions import Fraction
from typing import NamedTuple

import numpy as np

from . import _neldec

__version__ = _neldec.library_version

ROUNDINGS = tuple(_neldec.rounding_names)
"""The rounding modes: nearest (halfway goes toward zero), down, up, toward_zero."""
BYTE_ORDERS = tuple(_neldec.byte_order_names)
"""Where control (c), high (h) and low (l) lie in each record: chl is the default."""
TEXT_FORMATS = tuple(_neldec.text_format_names)
"""fixed: neldec's two decimals; shortest: the shortest that reads back; exact: every digit."""

_INVALID_VALUES = tuple(_neldec.invalid_values_names)

STATUS_NAMES = tuple(_neldec.encode_status_names)
"""The name of each status encode() gives, by its number."""
OK, NOT_A_NUMBER, OUT_OF_RANGE = (STATUS_NAMES.index(name) for name in ("ok", "not_a_number", "out_of_range"))

__all__ = [
    "Encoding", "decode", "decode_value", "encode", "encode_value", "canonical_encoding", "encodings_of",
    "text", "texts", "explain", "decode_dask", "ROUNDINGS", "BYTE_ORDERS", "TEXT_FORMATS", "STATUS_NAMES",
    "OK", "NOT_A_NUMBER", "OUT_OF_RANGE",
]


class Encoding(NamedTuple):
    """The three bytes of one value, in neldec's order. bytes(e) gives them
    packed; print(e) shows Encoding(7D 00 2D); e.hex() gives '7D 00 2D' and
    e.hex("") '7D002D', as bytes.hex(sep) does."""

    control: int
    high: int
    low: int

    def hex(self, sep=" "):
        return _neldec.hex_text(*self, sep)

    def __repr__(self):
        return f"Encoding({self.hex()})"

    __str__ = __repr__


def _code(lookup, name, names, what):
    if not isinstance(name, str):
        raise TypeError(f"{what} must be a str, one of {', '.join(names)}; got {type(name).__name__}")
    code = lookup(name)
    if code < 0:
        raise ValueError(f"unknown {what} {name!r}: expected one of {', '.join(names)}")
    return code


def _rounding(name):
    return _code(_neldec.rounding_code, name, ROUNDINGS, "rounding")


def _format(name):
    return _code(_neldec.text_format_code, name, TEXT_FORMATS, "text format")


def _index(value, what, minimum):
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be an integer, got {type(value).__name__}") from None
    if number < minimum:
        raise ValueError(f"{what} must be at least {minimum}, got {number}")
    return number


def _byte(value, what):
    number = _index(value, what, 0)
    if number > 0xFF:
        raise ValueError(f"{what} must be a byte, 0 to 255 (0xFF), got {number}")
    return number


def _unmasked(array, what, remedy):
    """A masked array's data when none of it is masked; ValueError when
    some is, which the call would otherwise read as if it were not."""
    if not isinstance(array, np.ma.MaskedArray):
        return array
    masked = int(np.ma.count_masked(array))
    if masked:
        raise ValueError(f"{what} is a masked array with {masked} masked "
                         f"{'element' if masked == 1 else 'elements'}, which would be read as they are: "
                         f"{remedy}")
    return np.ma.getdata(array)


_MOST_THREADS = 256
"""The most threads= takes, as nelfp -j does."""
_MOST_DEFAULT_THREADS = 16


def _threads(threads):
    """The number of threads: threads=0 is one a processor this process may
    run on (its CPU affinity, as taskset sets it), up to 16."""
    n = _index(threads, "threads", 0)
    if n > _MOST_THREADS:
        raise ValueError(f"threads must be at most {_MOST_THREADS}, got {n}")
    if n == 0:
        allowed = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
        n = min(max(allowed, 1), _MOST_DEFAULT_THREADS)
    return n


def _uint8_array(data):
    """An ndarray view of data, which must hold bytes."""
    if isinstance(data, np.ndarray):
        array = _unmasked(data, "data", "pass data.filled(byte) to say what the masked bytes are")
    else:
        try:
            view = memoryview(data)
        except TypeError:
            raise TypeError("expected bytes, a buffer or a uint8 array of 3*n bytes, got "
                            f"{type(data).__name__}") from None
        # Characters are bytes too: 'c' as memoryview.cast gives them, '<c'
        # as a ctypes c_char array does.
        array = np.frombuffer(view, np.uint8) if view.format.lstrip("@=<>!") == "c" else np.asarray(view)
    if array.dtype != np.uint8:
        raise TypeError(f"expected a uint8 array of 3*n bytes or an (n, 3) uint8 array, got dtype {array.dtype}")
    return array


_LARGEST = 2**64 - 1


def _layout(skip, stride, count):
    """skip, stride and count checked, count None for all."""
    skip = _index(skip, "skip", 0)
    if isinstance(stride, (int, np.integer)) and stride < 0:
        raise ValueError(f"stride must be at least 3 (from one record's start to the next), got {stride}: "
                         "a negative stride is not a layout; reverse the array instead")
    stride = _index(stride, "stride", 3)
    limit = None if count is None else _index(count, "count", 0)
    return skip, stride, limit


def _plan(size, skip, stride, limit):
    """The record policy's plan, which nelfp and the page follow: how many
    records size bytes hold, or ValueError when they end inside one (a
    partial record, past the count's reach) or before the skip. Values past
    2**64 - 1 mean what that one means for any buffer."""
    records, problem = _neldec.plan_records(size, min(skip, _LARGEST), min(stride, _LARGEST),
                                            _LARGEST if limit is None else min(limit, _LARGEST))
    if problem is not None:
        if skip > _LARGEST:
            # The policy was told the largest skip it counts; the message
            # names the caller's.
            problem = problem.replace(f"skip {_LARGEST} ", f"skip {skip} ", 1)
        raise ValueError(problem)
    return records


def _records(data, skip, stride, count):
    """The flat C-contiguous bytes from the first record on, the stride, and
    how many records to decode."""
    array = _uint8_array(data)
    skip, stride, limit = _layout(skip, stride, count)
    if array.ndim == 2:
        if array.shape[1] != 3:
            raise ValueError(f"expected an (n, 3) array of records, got shape {array.shape}")
        if skip != 0 or stride != 3:
            raise ValueError("skip and stride apply to flat bytes; an (n, 3) array is one record a row")
    elif array.ndim != 1:
        raise ValueError(f"expected a 1-D array of bytes or an (n, 3) array of records, got shape {array.shape}")
    records = _plan(array.size, skip, stride, limit)
    # A non-contiguous view (a slice with a step, a column block) is copied.
    return np.ascontiguousarray(array).reshape(-1)[skip:], stride, records


def decode(data, order="chl", *, skip=0, stride=3, count=None, invalid="nan", threads=0):
    """Decodes records: returns (values, valid), a float32 array and a bool array.

    data: bytes, a buffer, or a uint8 numpy array (a numpy.memmap too): 3*n
        bytes of packed records, or an (n, 3) array of one record a row.
        Non-contiguous arrays are copied first; read-only ones are fine. A
        masked array with masked bytes is refused: a masked byte has no
        value to decode.
    order: where the control (c), high (h) and low (l) bytes lie in each
        record, one of BYTE_ORDERS: "chl" (neldec's order), "lhc" for a
        little-endian mantissa followed by the control byte, ...
    skip: bytes before the first record (a header).
    stride: bytes from one record's start to the next, at least 3; the bytes
        between records are not read. The last record needs only its three
        bytes.
    count: the most records to decode; None for all.
    invalid: what the value of a record whose valid bit is clear is:
        "nan", "zero", or "mask" for a numpy.ma masked array masked there.
    threads: how many threads decode a large array: 0 (the default) one a
        processor, up to 16; 1 this thread alone. The result is the same.

    Bytes that end inside a record (a length that is not a multiple of 3,
    with the default layout) raise ValueError, as nelfp refuses them; count
    ends the reading first. count=0 gives empty arrays.

    >>> values, valid = decode(bytes.fromhex("7D002D 300001"))
    >>> values, valid
    (array([0.045,   nan], dtype=float32), array([ True, False]))
    """
    order_code = _code(_neldec.byte_order_code, order, BYTE_ORDERS, "byte order")
    _code(_neldec.invalid_values_code, invalid, _INVALID_VALUES, "invalid")
    flat, stride, records = _records(data, skip, stride, count)
    # A stride beyond the bytes means the same as one just past them.
    threads = _threads(threads)
    values, valid = _neldec.decode_records(flat, order_code, min(stride, flat.size + 3), records, invalid == "nan",
                                           threads)
    if invalid == "mask":
        values = np.ma.masked_array(values, mask=~valid)
    return values, valid


def decode_value(control, high=None, low=None):
    """Decodes one value: a float, or None when the valid bit is clear.

    decode_value(0x7D, 0x00, 0x2D), decode_value("7D 00 2D") (the hex forms
    nelfp takes: "7D002D", "0x7D 0x00 0x2D", "7D,00,2D"), decode_value(b"}\\x00-")
    or decode_value(Encoding(...)) all give 0.04500000178813934, the float32
    0.045 as a Python float.
    """
    control, high, low = _three_bytes(control, high, low)
    valid, value = _neldec.decode_value(control, high, low)
    return value if valid else None


def _three_bytes(control, high, low):
    if high is None and low is None:
        if isinstance(control, str):
            read = _neldec.read_encoding(control)
            if read is None:
                raise ValueError(f"expected three hex bytes such as '7D 00 2D' or '7D002D', got {control!r}")
            return read
        if isinstance(control, (bytes, bytearray, memoryview, tuple, list)):
            if len(control) != 3:
                raise ValueError(f"expected three bytes, got {len(control)}")
            control, high, low = control
        else:
            raise TypeError("expected three bytes (control, high, low), a hex text or a 3-byte bytes, got "
                            f"{type(control).__name__}")
    return _byte(control, "control"), _byte(high, "high"), _byte(low, "low")


def explain(control, high=None, low=None):
    """Every fact about three bytes, as a dict: what nelfp explain shows.

    Takes the bytes as decode_value does. Keys: encoding, valid, fields (a
    list of dicts: name, high_bit, low_bit, bits, digits (the bits as binary
    digits), meaning, looked_at), mantissa_word, mantissa, base, exponent,
    neldec_line, and text (the whole as nelfp explain writes it); for a
    valid value also value, exact_product, exact, shortest, fixed,
    rounding_error (signed text), is_exact, relative_error, and below and
    above (dicts of value, encoding, shortest; None past the ends of the
    range).
    """
    facts = _neldec.explain(*_three_bytes(control, high, low))
    facts["encoding"] = Encoding(*facts["encoding"])
    for side in ("below", "above"):
        if facts.get(side):
            facts[side]["encoding"] = Encoding(*facts[side]["encoding"])
    return facts


# Every decodable value is a multiple of the last binary place of the
# smallest positive one (a float32's places only widen with its size), so
# every value, and every point halfway between two, is a multiple of half
# that place: a number of _PLACES decimal places or fewer. Two numbers that
# lie strictly between the same two multiples of 10**-_PLACES are on the
# same side of every such point, and are encoded alike in every mode.
_SMALLEST = _neldec.encode_text("1e-99999", _neldec.rounding_code("up"))[1]
_PLACES = (2 * Fraction(_SMALLEST).denominator).bit_length() - 1


def _rational_text(x):
    """A decimal text that the library encodes as it would the rational x:
    x's own digits when it has _PLACES decimal places or fewer, otherwise
    its first _PLACES and a 1 after them."""
    scaled = abs(x) * 10**_PLACES
    whole, rest = divmod(scaled.numerator, scaled.denominator)
    sign = "-" if x < 0 else ""
    return f"{sign}{whole}e-{_PLACES}" if rest == 0 else f"{sign}{whole}1e-{_PLACES + 1}"


def _is_extended(number):
    """A numpy float wider than a double (numpy.longdouble on x86)."""
    return isinstance(number, np.floating) and np.finfo(number.dtype).nmant > np.finfo(np.float64).nmant


def _exact(number):
    """How one number is encoded without rounding it first: a decimal text
    (a str) that rounds as the number does, or a float that is the number;
    None for what is no number."""
    if isinstance(number, (bool, np.bool_)):
        return None
    if isinstance(number, _numbers_abc.Integral):
        return str(int(number))
    if isinstance(number, decimal.Decimal):
        if number.is_nan():
            # A signalling NaN too: not a number, as a NaN float is.
            return "nan"
        return str(number) if number.is_finite() else float(number)
    if _is_extended(number):
        return _rational_text(Fraction(*number.as_integer_ratio())) if np.isfinite(number) else float(number)
    if isinstance(number, (float, np.floating)):
        return float(number)
    if isinstance(number, _numbers_abc.Rational):
        return _rational_text(Fraction(number.numerator, number.denominator))
    return None


_NUMBER_TYPES = "float, int, fractions.Fraction, decimal.Decimal or a numpy number"


def _encoded(doubles, texts, code, threads):
    """Encodes a flat float64 array, the texts replacing its numbers at
    their indices: texts is a list of (index, decimal text)."""
    encodings, values, statuses = _neldec.encode_doubles(doubles, code, threads)
    if texts:
        at, strings = zip(*texts)
        at = list(at)
        encodings[at], values[at], statuses[at] = _neldec.encode_texts(list(strings), code, threads)
    return encodings, values, statuses


def _encode_objects(flat, code, threads):
    """Encodes a flat object array of numbers, each as _exact has it."""
    doubles = np.zeros(flat.size, np.float64)
    texts = []
    for i, number in enumerate(flat):
        form = _exact(number)
        if form is None:
            raise TypeError(f"expected {_NUMBER_TYPES} or decimal strings, got dtype object holding "
                            f"{type(number).__name__} at index {i}")
        if isinstance(form, str):
            texts.append((i, form))
        else:
            doubles[i] = form
    return _encoded(doubles, texts, code, threads)


def _encode_array(numbers, code, threads):
    """Encodes numbers, anything but a list of strings: a flat result and
    the shape."""
    if isinstance(numbers, np.ndarray):
        array = _unmasked(numbers, "numbers", "pass numbers.filled(np.nan) to give them the status NOT_A_NUMBER, "
                          "or numbers.compressed() to leave them out")
    else:
        try:
            array = np.asarray(numbers)
        except (TypeError, ValueError) as error:
            raise TypeError(f"expected numbers or decimal strings: {error}") from None
    shape = array.shape
    if array.dtype.kind == "U":
        return _neldec.encode_texts(array.reshape(-1).tolist(), code, threads), shape
    if array.dtype.kind in "fiu" and not array.dtype.isnative:
        array = array.astype(array.dtype.newbyteorder("="))
    flat = np.ascontiguousarray(array).reshape(-1)
    if array.dtype == object:
        return _encode_objects(flat, code, threads), shape
    if array.dtype == np.float32:
        return _neldec.encode_floats(flat, code, threads), shape
    if array.dtype.kind == "f" and array.dtype.itemsize <= 8:
        return _neldec.encode_doubles(flat.astype(np.float64, copy=False), code, threads), shape
    if array.dtype.kind in "fiu":
        # Integers beyond 2**53 and long doubles that a double does not
        # hold would round on the way to float64: those go as exact texts.
        doubles = flat.astype(np.float64)
        if array.dtype.kind == "f":
            inexact = np.flatnonzero((doubles != flat) & ~np.isnan(flat))
        else:
            inexact = np.flatnonzero((flat > 2**53) | (flat < -(2**53)))
        return _encoded(doubles, [(int(i), _exact(flat[i])) for i in inexact], code, threads), shape
    raise TypeError(f"expected float64, float32 or integer numbers or decimal strings, got dtype {array.dtype}")


def encode(numbers, rounding="nearest", *, threads=0):
    """Encodes numbers: returns (encodings, values, statuses).

    numbers: a float64 or float32 array (or integers, float16,
        numpy.longdouble), a sequence of numbers (floats, ints of any size,
        fractions.Fraction, decimal.Decimal), or a sequence of decimal
        strings ("0.045", "-1e-3"). Each is rounded once, from its exact
        value: a string digit for digit, a Fraction, a Decimal or a long
        double not through a double. A masked array with masked numbers is
        refused: a masked number has no status of its own.
    rounding: one of ROUNDINGS; "nearest" takes the closer of two values and
        the one nearer zero when exactly halfway.
    threads: how many threads encode a large array: 0 (the default) one a
        processor, up to 16; 1 this thread alone. The result is the same.

    encodings: a uint8 array of shape numbers.shape + (3,), the canonical
        encoding of each value (smallest |mantissa|, then smallest control
        byte); 00 00 00 where a number failed.
    values: float32, what each encoding decodes to; NaN where it failed.
    statuses: uint8, OK, NOT_A_NUMBER (NaN, a Decimal NaN, or a string that
        is not a decimal number) or OUT_OF_RANGE. A bad string gives a
        status, not an exception, so that one typo does not lose the rest.

    >>> encodings, values, statuses = encode(["0.045", "x", "1e30"])
    >>> encodings.tolist(), statuses.tolist()
    ([[125, 0, 45], [0, 0, 0], [0, 0, 0]], [0, 1, 2])
    """
    code = _rounding(rounding)
    threads = _threads(threads)
    if isinstance(numbers, (str, bytes)):
        raise TypeError("expected an array or a sequence of numbers or of decimal strings; "
                        "for one number use encode_value")
    if isinstance(numbers, (list, tuple)) and any(isinstance(n, str) for n in numbers):
        texts = numbers if isinstance(numbers, list) else list(numbers)
        (encodings, values, statuses), shape = _neldec.encode_texts(texts, code, threads), (len(numbers),)
    else:
        (encodings, values, statuses), shape = _encode_array(numbers, code, threads)
    return encodings.reshape(shape + (3,)), values.reshape(shape), statuses.reshape(shape)


def encode_value(number, rounding="nearest"):
    """The canonical Encoding of one number: a decimal string, or a number
    as encode() takes it (a float, an int, a Fraction, a Decimal, a numpy
    number), rounded once from its exact value; raises ValueError when it is
    not a number or out of range.

    >>> encode_value("0.045")
    Encoding(7D 00 2D)
    >>> encode_value("0.045", "down")
    Encoding(7A AF C7)
    """
    code = _rounding(rounding)
    form = number if isinstance(number, str) else _exact(number)
    if form is None:
        raise TypeError(f"expected a decimal string or a number ({_NUMBER_TYPES}), got {type(number).__name__}")
    status, _, encoding = (_neldec.encode_text if isinstance(form, str) else _neldec.encode_double)(form, code)
    if status == NOT_A_NUMBER:
        raise ValueError(f"not a decimal number: {number!r}")
    if status == OUT_OF_RANGE:
        raise ValueError(f"out of range under {rounding}: {number!r}")
    return Encoding(*encoding)


def _float32(value):
    if isinstance(value, (str, bytes)):
        raise TypeError(f"expected a number, got {type(value).__name__}; decode_value reads hex texts")
    try:
        return float(value)
    except (TypeError, ValueError):
        raise TypeError(f"expected a number, got {type(value).__name__}") from None


def canonical_encoding(value):
    """The canonical Encoding of a float32 value (a float is rounded to
    float32 first), or None when no encoding decodes to it."""
    encoding = _neldec.canonical_encoding(_float32(value))
    return None if encoding is None else Encoding(*encoding)


def encodings_of(value):
    """Every Encoding that decodes to a float32 value, canonical first: 41
    for 1.0, 128 for 0, none for a value that is not decodable."""
    return [Encoding(*e) for e in _neldec.encodings_of(_float32(value))]


def text(value, format="shortest"):
    """The text of a float32 value (a float is rounded to float32 first):
    "fixed" (neldec's two decimals, "0.05"), "shortest" ("0.045") or "exact"
    (every digit, "0.04500000178813934326171875")."""
    return _neldec.text(_float32(value), _format(format))


def texts(values, format="shortest"):
    """The texts of an array of values, as text() writes them, in a numpy
    str array of the same shape (a masked one, masked alike, for a masked
    array). Float arrays of other widths are rounded to float32 first."""
    code = _format(format)
    array = values if isinstance(values, np.ndarray) else np.asarray(values)
    if array.dtype.kind != "f":
        raise TypeError(f"expected float32 values, got dtype {array.dtype}")
    flat = np.ascontiguousarray(np.ma.getdata(array), dtype=np.float32).reshape(-1)
    out = _neldec.texts(flat, code).reshape(array.shape)
    # A masked array's texts are masked where it is.
    return np.ma.masked_array(out, mask=np.ma.getmaskarray(array)) if isinstance(array, np.ma.MaskedArray) else out


def _decode_block(path, offset, records, order, stride, invalid, version):
    """One block of decode_dask: the records from byte offset on, read and
    decoded on the worker that runs it. version (the file's size and time)
    only keys the task, so that a rewritten file is read again."""
    size = (records - 1) * stride + 3 if records else 0
    with open(path, "rb") as file:
        file.seek(offset)
        data = file.read(size)
    if len(data) != size:
        raise OSError(f"{path}: expected {size} bytes at offset {offset}, read {len(data)}: the file changed")
    # One thread a block: the blocks themselves are what run in parallel.
    return decode(data, order, stride=stride, count=records, invalid=invalid, threads=1)


def decode_dask(path, order="chl", *, skip=0, stride=3, count=None, invalid="nan", block_records=1 << 22):
    """Decodes a file of packed records lazily: returns (values, valid), two
    dask arrays of block_records records a chunk (4M by default: 16 MB of
    float32).

    Each block is read from path and decoded by this module on whichever
    worker runs it, so the file must be readable there under the same path
    (a shared or copied file on a cluster); here only its size is read.
    Blocks start on record boundaries: block k holds records
    k*block_records and on, wherever the stride puts them, so no record is
    split between two blocks. The layout arguments are decode()'s; invalid
    is "nan" or "zero".

        import dask, neldec
        values, valid = neldec.decode_dask("dump.bin")
        mean = dask.compute(values[valid].mean())

    With a dask.distributed Client connected, compute() runs the blocks on
    the cluster's workers, each of which needs neldec installed.
    """
    import dask
    import dask.array as da

    _code(_neldec.invalid_values_code, invalid, _INVALID_VALUES, "invalid")
    if invalid == "mask":
        raise ValueError("decode_dask gives no masked arrays: take invalid='nan' or 'zero' and the valid array")
    _code(_neldec.byte_order_code, order, BYTE_ORDERS, "byte order")
    skip, stride, limit = _layout(skip, stride, count)
    block_records = _index(block_records, "block_records", 1)
    path = os.fspath(path)
    # decode()'s checks, on the file's size: here the file is only looked at.
    status = os.stat(path)
    if not stat.S_ISREG(status.st_mode):
        # A pipe, a FIFO or a device has no size to plan blocks by, nor
        # offsets to read them at.
        raise ValueError(f"{path} is not a regular file: decode_dask reads blocks at their offsets; "
                         "for a pipe or a device, read it and use decode()")
    version = (status.st_size, status.st_mtime_ns)
    total = _plan(status.st_size, skip, stride, limit)
    values, valid = [], []
    for first in range(0, total, block_records):
        records = min(block_records, total - first)
        block = dask.delayed(_decode_block, pure=True, nout=2)(
            path, skip + first * stride, records, order, stride, invalid, version)
        values.append(da.from_delayed(block[0], shape=(records,), dtype=np.float32))
        valid.append(da.from_delayed(block[1], shape=(records,), dtype=np.bool_))
    if not values:
        return da.zeros((0,), dtype=np.float32), da.zeros((0,), dtype=np.bool_)
    return da.concatenate(values), da.concatenate(valid)
