"""The binding layer: what each call takes, what it gives, and what it refuses."""
import array
import ctypes
import decimal
import doctest
import os
from fractions import Fraction

import numpy as np
import pytest

import neldec

# From the docs: (bytes, the float32's exact digits, neldec's two decimals).
KNOWN = [
    ("400001", "1", "1.00"),
    ("7D002D", "0.04500000178813934326171875", "0.05"),
    ("7D0005", "0.004999999888241291046142578125", "0.00"),
    ("FDFFFF", "-0.001000000047497451305389404296875", "-0.00"),
    ("5D0001", "0.125", "0.12"),
    ("6FFFFF", "65535000790890971136", "65535000790890971136.00"),
]
RECORDS = bytes.fromhex("7D002D 300001 400001 FDFFFF")
EXPECTED_VALUES = np.array([0.045, np.nan, 1.0, -0.001], dtype=np.float32)
EXPECTED_VALID = np.array([True, False, True, True])


def random_records(n, seed=1):
    return np.random.default_rng(seed).integers(0, 256, size=(n, 3), dtype=np.uint8)


@pytest.mark.parametrize("hex_bytes, exact, fixed", KNOWN)
def test_known_values(hex_bytes, exact, fixed):
    control, high, low = bytes.fromhex(hex_bytes)
    value = neldec.decode_value(control, high, low)
    assert neldec.text(value, "exact") == exact
    assert neldec.text(value, "fixed") == fixed
    assert neldec.decode_value(hex_bytes) == value
    values, valid = neldec.decode(bytes.fromhex(hex_bytes))
    assert valid.tolist() == [True] and values.tolist() == [value]
    assert neldec.texts(values, "exact").tolist() == [exact]


def test_one_value_forms():
    assert neldec.decode_value(0x7D, 0x00, 0x2D) == np.float32(0.045)
    assert neldec.decode_value(0x30, 0x00, 0x01) is None
    for form in ("7D 00 2D", "0x7D002D", "7D,00,2D", b"\x7d\x00\x2d", (0x7D, 0, 0x2D), neldec.Encoding(0x7D, 0, 0x2D)):
        assert neldec.decode_value(form) == np.float32(0.045)
    e = neldec.encode_value("0.045")
    assert e == (0x7D, 0x00, 0x2D) and str(e) == repr(e) == "Encoding(7D 00 2D)"
    assert e.hex() == "7D 00 2D" and e.hex("") == "7D002D"
    assert bytes(e) == b"\x7d\x00\x2d"
    assert neldec.encode_value("0.045", "down") == (0x7A, 0xAF, 0xC7)
    assert neldec.encode_value(1) == (0x40, 0x00, 0x01)
    assert neldec.encode_value(0.5) == (0x5F, 0x00, 0x01)
    assert neldec.encode_value(2**60) == neldec.encode_value(str(2**60))
    # A Decimal is read from its digits, not through a double: a hair above
    # the midpoint of 0.044999 and 0.045 is 0.045, though its double is the
    # midpoint itself, which goes to the one nearer zero.
    below, above = neldec.decode_value("7A AF C7"), neldec.decode_value("7D 00 2D")
    with decimal.localcontext() as context:
        context.prec = 100
        hair_above = decimal.Decimal((below + above) / 2) + decimal.Decimal("1e-40")
    assert neldec.encode_value(float(hair_above)) == (0x7A, 0xAF, 0xC7)
    assert neldec.encode_value(hair_above) == (0x7D, 0x00, 0x2D) == neldec.encode_value(str(hair_above))
    assert neldec.encode([hair_above])[0].tolist() == [[0x7D, 0x00, 0x2D]]
    assert neldec.canonical_encoding(1.0) == (0x40, 0x00, 0x01)
    assert neldec.canonical_encoding(0.1) is not None and neldec.canonical_encoding(1e-30) is None
    every = neldec.encodings_of(1.0)
    assert len(every) == 41 and every[0] == (0x40, 0x00, 0x01) and every[-1] == (0x51, 0x80, 0x00)
    assert len(neldec.encodings_of(0.0)) == 128 and neldec.encodings_of(1e-30) == []
    assert all(neldec.decode_value(e) == 1.0 for e in every)
    assert neldec.text(0.045) == "0.045" and neldec.text(1e-16, "shortest") == "1e-16"


def test_explain_holds_what_nelfp_explain_shows():
    x = neldec.explain(0x7D, 0x00, 0x2D)
    assert x["encoding"] == (0x7D, 0x00, 0x2D) and x["valid"]
    assert [(f["name"], f["high_bit"], f["low_bit"], f["bits"]) for f in x["fields"]] == [
        ("signed_mantissa", 7, 7, 0), ("valid", 6, 6, 1), ("decimal_base", 5, 5, 1), ("exponent", 4, 0, 0b11101)]
    assert [f["meaning"] for f in x["fields"][:3]] == [
        "unsigned mantissa, 0 to 65535", "valid: the value is decoded", "base 10"]
    assert (x["mantissa_word"], x["mantissa"], x["base"], x["exponent"]) == (0x2D, 45, 10, -3)
    assert x["exact_product"] == "0.045" and x["exact"] == "0.04500000178813934326171875"
    assert x["rounding_error"] == "+0.00000000178813934326171875" and not x["is_exact"]
    assert x["relative_error"] == pytest.approx(3.97e-08, rel=1e-3)
    assert (x["shortest"], x["fixed"], x["neldec_line"]) == ("0.045", "0.05", "The answer is 0.05")
    assert x["below"]["encoding"] == (0x7A, 0xAF, 0xC7) and x["below"]["shortest"] == "0.044999"
    assert x["above"]["encoding"] == (0x7A, 0xAF, 0xC9) and x["above"]["shortest"] == "0.045001"
    assert neldec.explain("6F FF FF")["above"] is None
    invalid = neldec.explain("30 00 01")
    assert not invalid["valid"] and invalid["neldec_line"] == "Data Is Invalid!" and "value" not in invalid
    assert [f["looked_at"] for f in invalid["fields"]] == [False, True, False, False]


def input_forms(tmp_path):
    """The same records as every kind of object decode takes."""
    packed = np.frombuffer(RECORDS, dtype=np.uint8)
    path = tmp_path / "records.bin"
    path.write_bytes(RECORDS)
    read_only = packed.copy()
    read_only.setflags(write=False)
    spaced = np.zeros(2 * packed.size, dtype=np.uint8)
    spaced[::2] = packed
    wide = np.zeros((4, 5), dtype=np.uint8)
    wide[:, :3] = packed.reshape(4, 3)
    return {
        "bytes": RECORDS,
        "bytearray": bytearray(RECORDS),
        "memoryview": memoryview(RECORDS),
        "memoryview of characters": memoryview(RECORDS).cast("c"),
        "array.array": array.array("B", RECORDS),
        "uint8 array": packed,
        "(n, 3) array": packed.reshape(4, 3),
        "Fortran (n, 3) array": np.asfortranarray(packed.reshape(4, 3)),
        "memmap": np.memmap(path, dtype=np.uint8, mode="r"),
        "read-only array": read_only,
        "every second byte": spaced[::2],
        "columns of a wider array": wide[:, :3],
    }


def test_decode_takes_every_form_of_bytes(tmp_path):
    for name, data in input_forms(tmp_path).items():
        values, valid = neldec.decode(data)
        assert values.dtype == np.float32 and valid.dtype == np.bool_, name
        np.testing.assert_array_equal(values, EXPECTED_VALUES, err_msg=name)
        np.testing.assert_array_equal(valid, EXPECTED_VALID, err_msg=name)


def test_invalid_records_give_nan_zero_or_a_mask():
    values, _ = neldec.decode(RECORDS, invalid="zero")
    assert values.tolist() == [np.float32(0.045), 0.0, 1.0, np.float32(-0.001)]
    masked, valid = neldec.decode(RECORDS, invalid="mask")
    assert isinstance(masked, np.ma.MaskedArray) and masked.mask.tolist() == [False, True, False, False]
    assert masked.compressed().tolist() == [np.float32(0.045), 1.0, np.float32(-0.001)]
    values, valid = neldec.decode(b"")
    assert values.shape == valid.shape == (0,)


def place(records, order, skip, stride):
    """Records laid out by hand: a header, each record's bytes in the order
    the name spells, filler between."""
    out = bytearray(b"\xEE" * skip)
    for control, high, low in records.tolist():
        byte = {"c": control, "h": high, "l": low}
        slot = bytes(byte[letter] for letter in order) + b"\xEE" * (stride - 3)
        out += slot
    return bytes(out[: len(out) - (stride - 3)])  # the last record needs no filler


@pytest.mark.parametrize("order", neldec.BYTE_ORDERS)
def test_layouts(order):
    records = random_records(1000)
    expected_values, expected_valid = neldec.decode(records)
    for skip, stride in ((0, 3), (5, 3), (0, 4), (7, 8)):
        data = place(records, order, skip, stride)
        values, valid = neldec.decode(data, order, skip=skip, stride=stride)
        np.testing.assert_array_equal(values, expected_values)
        np.testing.assert_array_equal(valid, expected_valid)
        values, valid = neldec.decode(np.frombuffer(data, np.uint8), order, skip=skip, stride=stride, count=10)
        np.testing.assert_array_equal(values, expected_values[:10])
    assert neldec.decode(RECORDS, stride=2**80, count=2**80)[1].tolist() == [True]
    # A stride's filler may be missing after the last record, or present.
    assert neldec.decode(RECORDS[:3] + b"\0", stride=4)[1].tolist() == [True]


def test_bulk_calls_agree_with_one_value_calls():
    records = random_records(20000, seed=7)
    values, valid = neldec.decode(records, invalid="zero")
    for (control, high, low), value, ok in zip(records[:2000].tolist(), values, valid):
        one = neldec.decode_value(control, high, low)
        assert (one is not None) == ok and (one or 0.0) == value
    texts = neldec.texts(values.reshape(100, 200), "shortest")
    assert texts.shape == (100, 200)
    assert texts.reshape(-1)[:500].tolist() == [neldec.text(v) for v in values[:500]]


def test_encode_round_trips():
    records = random_records(100000, seed=3)
    values, valid = neldec.decode(records)
    decodable = values[valid]
    for numbers in (decodable, decodable.astype(np.float64), neldec.texts(decodable, "shortest"),
                    list(neldec.texts(decodable[:3000], "exact"))):
        encodings, encoded, statuses = neldec.encode(numbers)
        assert (statuses == neldec.OK).all()
        np.testing.assert_array_equal(encoded, decodable[: len(encoded)])
        again, ok = neldec.decode(encodings)
        assert ok.all()
        np.testing.assert_array_equal(again, encoded)
        # The canonical encoding: the same as the one-value call's.
        assert [tuple(e) for e in encodings[:200].tolist()] == [neldec.canonical_encoding(v) for v in encoded[:200]]


def test_encode_shapes_dtypes_and_statuses(tmp_path):
    encodings, values, statuses = neldec.encode(np.array([[0.045, 1.0], [np.nan, 1e30]]))
    assert encodings.shape == (2, 2, 3) and values.shape == statuses.shape == (2, 2)
    assert encodings.dtype == np.uint8 and values.dtype == np.float32 and statuses.dtype == np.uint8
    assert statuses.tolist() == [[neldec.OK, neldec.OK], [neldec.NOT_A_NUMBER, neldec.OUT_OF_RANGE]]
    assert encodings[1].tolist() == [[0, 0, 0], [0, 0, 0]] and np.isnan(values[1]).all()
    assert neldec.STATUS_NAMES == ("ok", "not_a_number", "out_of_range")
    for numbers in ([0.045, 1], (0.045, 1), np.array([0.045, 1], np.float32), np.array([0.045, 1], np.float16),
                    ["0.045", "1"], np.array(["0.045", "1"]), np.arange(2)[::-1] * 1.0):
        encodings, _, statuses = neldec.encode(numbers)
        assert statuses.tolist() == [0, 0], numbers
    # Buffers, memmaps and foreign byte orders of floats are numbers too.
    doubles = np.array([0.045, 1.0])
    for numbers in (array.array("d", [0.045, 1.0]), memoryview(doubles), doubles.astype(">f8"),
                    np.memmap(tmp_path / "doubles.bin", np.float64, "w+", shape=2), [2**64 + 1, -(2**64) - 1]):
        encodings, _, statuses = neldec.encode(numbers)
        assert statuses.tolist() == [0, 0], numbers
        if isinstance(numbers, np.memmap):
            assert encodings.tolist() == [[0x40, 0, 0], [0x40, 0, 0]]
        elif isinstance(numbers, list):
            assert [tuple(e) for e in encodings.tolist()] == [neldec.encode_value(str(n)) for n in numbers]
        else:
            assert encodings.tolist() == [[0x7D, 0, 0x2D], [0x40, 0, 1]]
    assert neldec.texts(memoryview(np.array([0.045], np.float32))).tolist() == ["0.045"]
    # A string that is not a number gives a status, not an exception.
    _, _, statuses = neldec.encode(["0.045", "0,045", "", "nan", " 1"])
    assert statuses.tolist() == [0, 1, 1, 1, 1]
    # Directed modes reach past the ends where nearest does not.
    _, values, statuses = neldec.encode(np.array([np.inf, -np.inf]), "toward_zero")
    assert statuses.tolist() == [0, 0] and values[0] == neldec.decode_value("6F FF FF")
    assert neldec.encode(np.arange(2**62, 2**62 + 3))[2].tolist() == [0, 0, 0]
    # Any exponent is a number: this one is tiny, and under up the smallest value.
    assert neldec.encode_value("1e-999999999999") == (0x40, 0x00, 0x00)
    assert neldec.encode_value("1e-999999999999", "up") == (0x70, 0x00, 0x01)


ERRORS = [
    (lambda: neldec.decode(np.zeros(6)), TypeError, "got dtype float64"),
    (lambda: neldec.decode(np.zeros(6, np.int8)), TypeError, "got dtype int8"),
    (lambda: neldec.decode(array.array("b", RECORDS[:3])), TypeError, "got dtype int8"),
    (lambda: neldec.decode([64, 0, 1]), TypeError, "got list"),
    (lambda: neldec.decode("40 00 01"), TypeError, "got str"),
    (lambda: neldec.decode(b"\x40\x00\x01\x40"), ValueError, "partial record of 1 byte at offset 3, at the end"),
    (lambda: neldec.decode(b"\x00" * 7, skip=2), ValueError, "partial record of 2 bytes at offset 5"),
    (lambda: neldec.decode(b"\x00" * 9, stride=4), ValueError, "partial record of 1 byte at offset 8"),
    (lambda: neldec.decode(np.zeros((2, 4), np.uint8)), ValueError, "shape (2, 4)"),
    (lambda: neldec.decode(np.zeros((2, 2, 3), np.uint8)), ValueError, "shape (2, 2, 3)"),
    (lambda: neldec.decode(np.zeros((2, 3), np.uint8), skip=1), ValueError, "an (n, 3) array is one record a row"),
    (lambda: neldec.decode(RECORDS, stride=-3), ValueError, "a negative stride"),
    (lambda: neldec.decode(RECORDS, stride=2), ValueError, "stride must be at least 3"),
    (lambda: neldec.decode(RECORDS, stride=3.0), TypeError, "stride must be an integer"),
    (lambda: neldec.decode(RECORDS, skip=-1), ValueError, "skip must be at least 0"),
    (lambda: neldec.decode(RECORDS, skip=13), ValueError, "past the end of the 12 bytes"),
    (lambda: neldec.decode(RECORDS, skip=2**64), ValueError, "skip 18446744073709551616 is past the end of the 12"),
    (lambda: neldec.decode(np.ma.masked_array(np.zeros(6, np.uint8), mask=[0, 1, 0, 0, 1, 0])), ValueError,
     "data is a masked array with 2 masked elements"),
    (lambda: neldec.decode(RECORDS, count=-1), ValueError, "count must be at least 0"),
    (lambda: neldec.decode(RECORDS, "cHL"), ValueError, "unknown byte order 'cHL': expected one of chl, clh"),
    (lambda: neldec.decode(RECORDS, invalid="drop"), ValueError, "expected one of nan, zero, mask"),
    (lambda: neldec.encode([1.0], "nearst"), ValueError, "unknown rounding 'nearst': expected one of nearest, down"),
    (lambda: neldec.encode([1.0], 0), TypeError, "rounding must be a str"),
    (lambda: neldec.encode("0.045"), TypeError, "for one number use encode_value"),
    (lambda: neldec.encode(["0.045", 1.0]), TypeError, "expected a decimal string at index 1, got float"),
    (lambda: neldec.encode(np.zeros(2, complex)), TypeError, "got dtype complex128"),
    (lambda: neldec.encode([object()]), TypeError, "got dtype object holding object at index 0"),
    (lambda: neldec.encode([0.5, None]), TypeError, "holding NoneType at index 1"),
    (lambda: neldec.encode(np.ma.masked_invalid([1.0, np.nan])), ValueError,
     "numbers is a masked array with 1 masked element, which would be read as they are: pass numbers.filled(np.nan)"),
    (lambda: neldec.encode([True]), TypeError, "got dtype bool"),
    (lambda: neldec.encode_value(True), TypeError, "got bool"),
    (lambda: neldec.encode_value(1j), TypeError, "got complex"),
    (lambda: neldec.encode_value("0.045x"), ValueError, "not a decimal number: '0.045x'"),
    (lambda: neldec.encode_value("1e30"), ValueError, "out of range under nearest"),
    (lambda: neldec.encode_value(None), TypeError, "expected a decimal string or a number"),
    (lambda: neldec.decode_value(0x100, 0, 0), ValueError, "control must be a byte, 0 to 255"),
    (lambda: neldec.decode_value(0x40, -1, 0), ValueError, "high must be at least 0"),
    (lambda: neldec.decode_value(64.0, 0, 1), TypeError, "control must be an integer"),
    (lambda: neldec.decode_value("7D 00"), ValueError, "expected three hex bytes"),
    (lambda: neldec.decode_value(b"\x40\x00"), ValueError, "expected three bytes, got 2"),
    (lambda: neldec.explain(0x40), TypeError, "expected three bytes"),
    (lambda: neldec.text(1.0, "long"), ValueError, "unknown text format 'long': expected one of fixed, shortest"),
    (lambda: neldec.text("1.0"), TypeError, "expected a number, got str"),
    (lambda: neldec.texts(np.arange(3)), TypeError, "expected float32 values, got dtype int64"),
    (lambda: neldec.decode_dask("/nonexistent/dump.bin"), FileNotFoundError, "dump.bin"),
    (lambda: neldec.decode_dask("/nonexistent/dump.bin", invalid="mask"), ValueError, "gives no masked arrays"),
    (lambda: neldec.decode_dask("/nonexistent/dump.bin", invalid="drop"), ValueError, "expected one of nan, zero, mask"),
]


@pytest.mark.parametrize("call, error, message", ERRORS, ids=[e[2] for e in ERRORS])
def test_errors_say_what_was_expected(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_what_the_module_once_refused_or_let_through(tmp_path):
    # A ctypes buffer of characters (format '<c') is bytes.
    buffer = ctypes.create_string_buffer(RECORDS, len(RECORDS))
    assert memoryview(buffer).format == "<c"
    np.testing.assert_array_equal(neldec.decode(buffer)[1], EXPECTED_VALID)
    # A string with a lone surrogate is no decimal number, nor three bytes.
    assert neldec.encode(["\ud800", "0.045"])[2].tolist() == [neldec.NOT_A_NUMBER, neldec.OK]
    with pytest.raises(ValueError, match="not a decimal number"):
        neldec.encode_value("\ud800")
    with pytest.raises(ValueError, match="expected three hex bytes"):
        neldec.decode_value("7D 00 \ud800")
    # A Decimal NaN, signalling or not, or infinity is encoded as the float it is.
    decimals = [decimal.Decimal("NaN"), decimal.Decimal("0.045"), decimal.Decimal("-Infinity"), decimal.Decimal("sNaN")]
    floats = np.array([np.nan, 0.045, -np.inf, np.nan])
    for got, want in zip(neldec.encode(decimals, "toward_zero"), neldec.encode(floats, "toward_zero")):
        np.testing.assert_array_equal(got, want)
    with pytest.raises(ValueError, match=r"not a decimal number: Decimal\('sNaN'\)"):
        neldec.encode_value(decimal.Decimal("sNaN"))
    # A Fraction and a long double are encoded from their exact values, by
    # both calls: this one lies a hair above the midpoint 1 + 2**-16.
    hair_above = Fraction(2**80 + 2**64 + 1, 2**80)
    assert neldec.encode_value(hair_above) == neldec.encode_value(
        decimal.Context(prec=100).divide(hair_above.numerator, 2**80)) == (
        0x51, 0x80, 0x01)
    assert neldec.encode([hair_above, Fraction(1, 3)])[0].tolist() == [[0x51, 0x80, 0x01], list(
        neldec.encode_value("0.33333333333333333333333333"))]
    long_above = np.longdouble(1) + np.longdouble(2) ** -16 + np.longdouble(2) ** -60
    if long_above != np.float64(long_above):
        assert neldec.encode_value(long_above) == tuple(neldec.encode(np.array([long_above]))[0][0]) == (0x51, 0x80, 1)
    # A masked array with nothing masked is its data; texts() keeps a mask.
    assert neldec.encode(np.ma.masked_array([1.0]))[2].tolist() == [neldec.OK]
    masked = neldec.decode(RECORDS, invalid="mask")[0]
    shown = neldec.texts(masked)
    assert shown.mask.tolist() == [False, True, False, False] and shown.compressed().tolist() == ["0.045", "1", "-0.001"]
    # decode_dask reads blocks at offsets: a FIFO or a device has none.
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    for path in (fifo, "/dev/zero"):
        with pytest.raises(ValueError, match="not a regular file"):
            neldec.decode_dask(path)
    # The policy's choices, as nelfp makes them.
    assert neldec.decode(RECORDS, count=0)[0].size == 0
    assert neldec.encode_value("0.045", "toward-zero") == neldec.encode_value("0.045", "toward_zero")


def test_the_private_calls_refuse_what_the_package_would_convert():
    # The package hands the extension exact arrays; anything else is refused
    # there too, not converted or read past its end.
    with pytest.raises(TypeError):
        neldec._neldec.decode_records(np.zeros(6, np.int64), 0, 3, 2, True, 1)
    with pytest.raises(TypeError):
        neldec._neldec.decode_records(np.zeros(12, np.uint8)[::2], 0, 3, 2, True, 1)
    values, _ = neldec._neldec.decode_records(np.zeros(6, np.uint8), 0, 3, 1000, True, 1)
    assert values.size == 2


def test_help_names_every_call_and_its_examples_hold():
    assert doctest.testmod(neldec).failed == 0
    text = neldec.__doc__
    for name in ("decode(", "encode(", "decode_value(", "encode_value(", "explain(", "decode_dask("):
        assert name in text
    for name in neldec.__all__:
        assert getattr(neldec, name) is not None
        if callable(getattr(neldec, name)):
            assert getattr(neldec, name).__doc__, name
