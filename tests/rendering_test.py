"""What users parse, read back with real parsers: nelfp's and the page's JSON
with Python's json (and jq), their CSV with Python's csv, on file names and
fields of every awkward kind; and the page's explanation held to nelfp
explain's, member for member and row for row.

    NELFP=build/default/src/nelfp PAGE_ANSWERS=build/default/tests/page_answers \\
        python3 -m pytest tests/rendering_test.py
"""
import codecs
import csv
import io
import json
import os
import random
import shutil
import subprocess

import pytest

NELFP = os.path.abspath(os.environ.get("NELFP", "build/default/src/nelfp"))
PAGE = os.path.abspath(os.environ.get("PAGE_ANSWERS", "build/default/tests/page_answers"))

# Names as file systems take them: any byte but '/' and NUL.
NASTY_NAMES = [
    b"plain.bin",
    b"comma,name.bin",
    b'quote"name.bin',
    b'"quoted, twice".bin',
    b"cr\rname.bin",
    b"lf\nname.bin",
    b"cr lf\r\nname.bin",
    b"tab\tbell\x07.bin",
    b"escape\x1b[2J.bin",
    b"controls\x01\x1f\x7f.bin",
    b"backslash\\u0041\\.bin",
    b"latin-1 \xe9t\xe9.bin",
    b"cut \xe2\x82.bin",
    b"overlong \xc0\xaf.bin",
    b"surrogate \xed\xa0\x80.bin",
    b"beyond \xf4\x90\x80\x80.bin",
    b"stray \x80\xbf.bin",
    "utf-8 \u00e9 \u20ac \U0001F600.bin".encode(),
    b"\xef\xbb\xbfbom.bin",
    b" blanks ",
]


def latin1_bytes(error):
    """What the JSON writer makes of a byte that is not UTF-8: its Latin-1 reading."""
    return error.object[error.start:error.end].decode("latin-1"), error.end


codecs.register_error("latin1_bytes", latin1_bytes)


def run(*args, cwd=None):
    return subprocess.run(list(args), capture_output=True, check=False, cwd=cwd)


def strict_json(line):
    """A JSON text as a strict reader takes it: UTF-8, no raw control bytes."""
    return json.loads(line.decode("utf-8"), strict=True)


@pytest.fixture(scope="module")
def nasty_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("names")
    for name in NASTY_NAMES:
        (folder / os.fsdecode(name)).write_bytes(bytes([0x7D, 0x00, 0x2D, 0x30, 0x00, 0x01]))
    return folder


def test_json_lines_parse_whatever_the_file_names(nasty_files):
    got = run(NELFP, "decode", "--binary", "--json", *NASTY_NAMES, cwd=nasty_files)
    assert got.returncode == 1 and got.stderr == b""  # one invalid record a file
    lines = got.stdout.split(b"\n")
    assert lines.pop() == b""
    assert len(lines) == 2 * len(NASTY_NAMES)
    for i, line in enumerate(lines):
        record = strict_json(line)
        assert record["file"] == NASTY_NAMES[i // 2].decode("utf-8", "latin1_bytes")
        assert (record["bytes"], record["valid"]) == (("7D002D", True) if i % 2 == 0 else ("300001", False))
    if shutil.which("jq"):
        jq = subprocess.run(["jq", "-r", ".file"], input=got.stdout, capture_output=True, check=False)
        assert jq.returncode == 0, jq.stderr


def expect_csv(text, names, rows_per_name, header=True):
    """The CSV as Python's csv module reads it: the header, then rows of
    eight fields, each name whole in its first."""
    rows = list(csv.reader(io.StringIO(text.decode("utf-8", "surrogateescape"), newline="")))
    if header:
        assert rows.pop(0) == ["file", "line", "offset", "control", "high", "low", "valid", "value"]
    assert len(rows) == rows_per_name * len(names)
    for i, row in enumerate(rows):
        assert len(row) == 8, row
        assert row[0] == names[i // rows_per_name].decode("utf-8", "surrogateescape")
    return rows


def test_csv_rows_parse_whatever_the_file_names(nasty_files):
    got = run(NELFP, "decode", "--binary", "--csv", *NASTY_NAMES, cwd=nasty_files)
    assert got.returncode == 1 and got.stderr == b""
    rows = expect_csv(got.stdout, NASTY_NAMES, 2)
    assert rows[0][1:] == ["", "0", "7D", "00", "2D", "true", "0.05"]
    assert rows[1][1:] == ["", "3", "30", "00", "01", "false", ""]


def test_the_page_csv_parses_whatever_the_file_name(nasty_files):
    for name in NASTY_NAMES:
        got = run(PAGE, "dump-csv", name, "exact", nasty_files / os.fsdecode(name))
        assert got.returncode == 0, got.stderr
        rows = expect_csv(got.stdout, [name], 2)
        assert rows[0][7] == "0.04500000178813934326171875"
        # The page's CSV is nelfp's, byte for byte.
        assert got.stdout == run(NELFP, "decode", "--binary", "--csv", "--format=exact", name,
                                 cwd=nasty_files).stdout


# Texts typed into the page's fields, which its answers quote back.
NASTY_TEXTS = [b"1\x01", b"\x1b[2J", b"\xff", b"0.0\xe2\x82", b"1e\xc0\xaf", b'"', b"\\", b"\xed\xa0\x80",
               "2\u00e9".encode(), "\U0001F600".encode(), b"\x7f", b"1,5"]


def test_the_page_answers_parse_whatever_is_typed(tmp_path):
    got = run(PAGE, "encode", "nearest", *NASTY_TEXTS)
    assert got.returncode == 0, got.stderr
    answers = [strict_json(line) for line in got.stdout.splitlines()]
    assert len(answers) == len(NASTY_TEXTS)
    for text, answer in zip(NASTY_TEXTS, answers):
        assert answer["status"] == "not_a_number", text
    for text in NASTY_TEXTS:
        dump = tmp_path / "pasted.txt"
        dump.write_bytes(b"7d 00 2d\n7d 00 " + text + b"\n")
        got = run(PAGE, "dump-text", dump)
        assert got.returncode == 0, got.stderr
        answer = strict_json(got.stdout.rstrip(b"\n"))
        assert answer["ok"] is False and answer["message"].startswith("line 2: "), answer


# Bytes of every kind: each field's extremes, invalid values, subnormal and
# exact ones, the ends of the range and their neighbours, and a random few.
EXPLAINED = ["7D002D", "FD002D", "3D002D", "300001", "000000", "FFFFFF", "40FFFF", "C0FFFF", "6FFFFF", "EF8000",
             "700001", "5D0001", "FDFFFF", "7D0005", "400000", "400001", "BFFFFF", "E08000", "5F0001", "C00000",
             "80FFFF", "6F8000", "F0FFFF"]
EXPLAINED += [f"{n:06X}" for n in random.Random(11).sample(range(1 << 24), 24)]

# nelfp explain's labels for the page's rows.
ROWS = {"exact product": "product", "stored float": "exact", "rounding error": "error", "shortest text": "shortest",
        "next below": "below", "next above": "above"}


def nelfp_rows(text):
    """nelfp explain's lines: its fields as [range, name, digits, meaning],
    and its other rows by label."""
    fields, rows = [], {}
    for line in text.splitlines():
        if line.startswith("  bit"):
            kind, numbers, name, digits, meaning = line.split(None, 4)
            fields.append([f"{kind} {numbers}", name, digits, meaning])
        elif line.startswith(("control ", "mantissa ")):
            label, _, rest = line.partition(" ")
            rows[label] = rest
        elif line:
            label, _, rest = line.partition("  ")
            rows[label] = rest.strip()
    return fields, rows


@pytest.mark.parametrize("bytes_", EXPLAINED)
def test_the_page_explains_as_nelfp_does(bytes_):
    page = run(PAGE, "explain", bytes_)
    assert page.returncode == 0, page.stderr
    answer = strict_json(page.stdout.rstrip(b"\n"))
    facts = run(NELFP, "explain", "--json", bytes_)
    assert answer["explanation"] == strict_json(facts.stdout.rstrip(b"\n"))

    view = answer["view"]
    fields, rows = nelfp_rows(run(NELFP, "explain", bytes_).stdout.decode())
    assert rows["control"] == view["control"]
    assert rows["mantissa"] == view["mantissa"]
    assert rows["neldec prints"] == view["neldec"] == answer["explanation"]["neldec_line"]
    for label, key in ROWS.items():
        assert rows.get(label, "none: the value is invalid") == view[key], label
    assert [[name, digits, meaning] for name, _, digits, meaning, _ in view["fields"]] == \
        [line[1:] for line in fields]

    # Each of the 24 bits as the explanation's fields place them.
    word = int(bytes_, 16)
    json_fields = answer["explanation"]["fields"]
    for bit in view["bits"]:
        assert bit["on"] == bool(word >> bit["bit"] & 1)
        if bit["bit"] >= 16:
            owner = [f["name"] for f in json_fields if f["low_bit"] <= bit["bit"] - 16 <= f["high_bit"]]
            assert [bit["field"]] == owner
        else:
            assert bit["field"] == ("high" if bit["bit"] >= 8 else "low")
    for (name, numbers, digits, meaning, looked_at), f, line in zip(view["fields"], json_fields, fields):
        high, low = f["high_bit"], f["low_bit"]
        assert (name, digits, looked_at) == (f["name"], f["bits"], f["looked_at"])
        assert len(digits) == high - low + 1 and int(digits, 2) == word >> (16 + low) & (1 << len(digits)) - 1
        assert line[0] == (f"bit {high}" if high == low else f"bits {high}-{low}")
        assert numbers == (f"{high + 16}" if high == low else f"{high + 16}-{low + 16}")
        assert meaning == f["meaning"] + ("" if looked_at else ", not looked at")
