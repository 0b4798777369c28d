"""nelfp against the tools that make its input and read its output: dumps
made here by the real xxd, od and hexdump, records placed here in every
layout, JSON and CSV read back with json, csv and jq, differences worked out
with fractions, and --progress through a pseudo-terminal and a pipe; and
nelfp as a live pipeline sees it: answers as the lines come, through a pipe
and a terminal, and the end of the run at the first failed write.

    NELFP=build/default/src/nelfp python3 -m pytest tests/nelfp_test.py
"""
import csv
import hashlib
import io
import json
import os
import pathlib
import pty
import random
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
from fractions import Fraction

import pytest

NELFP = os.path.abspath(os.environ.get("NELFP", "build/default/src/nelfp"))
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)  # the long numbers below are the point


def nelfp(*args, input=b""):
    return subprocess.run([NELFP, *args], input=input, capture_output=True, check=False)


_ANSWERS = {}


def nelfp_once(*args, input=b""):
    """nelfp's answer to a command it has already answered here, run again
    only for new arguments or input: the dumps of one file by many tools all
    hold the same bytes, whose decode need not be run for each."""
    key = (args, hashlib.sha256(input).digest())
    if key not in _ANSWERS:
        _ANSWERS[key] = nelfp(*args, input=input)
    return _ANSWERS[key]


def float32(control, word):
    """The decoded value, worked out here: mantissa * base ^ exponent, exactly,
    rounded once to float32; None for an invalid record."""
    if not control & 0x40:
        return None
    mantissa = word - 0x10000 if control & 0x80 and word >= 0x8000 else word
    exponent = (control & 0x1F) - (32 if control & 0x10 else 0)
    exact = Fraction(mantissa) * Fraction(10 if control & 0x20 else 2) ** exponent
    if exact == 0:
        return 0.0
    # float() of a Fraction rounds correctly to double; float32 from there
    # could round twice, so pick the nearer float32 neighbour of the exact
    # value by hand.
    near = struct.unpack("f", struct.pack("f", float(exact)))[0]
    candidates = [near, *(struct.unpack("f", struct.pack("I", (struct.unpack("I", struct.pack("f", near))[0] + d)
                                                         & 0xFFFFFFFF))[0] for d in (-1, 1))]
    best = min(candidates, key=lambda c: (abs(Fraction(c) - exact), struct.unpack("I", struct.pack("f", c))[0] & 1))
    return best


def records(count, seed):
    generator = random.Random(seed)
    return bytes(generator.getrandbits(8) for _ in range(3 * count))


def shapes():
    """Files to dump: sizes around a line's and a record's edges, lines that
    repeat at the start, in the middle and at the end (od, hexdump and
    xxd -a write '*' for them), runs past offsets 0x10000 and 2 MiB, and
    text that looks like hex."""
    generator = random.Random(21)

    def noise(n):
        return bytes(generator.getrandbits(8) for _ in range(n))

    line = noise(16)
    hex_text = b"7d002d 30 00 01\n0000000 7d 00 2d\n00000010: 7d00  }.\n" * 9
    table = {f"{n} bytes": noise(n) for n in (0, 1, 2, 3, 5, 15, 16, 17, 48, 100, 1000, 3001)}
    table.update({
        "repeats at the start": line * 5 + noise(21),
        "repeats in the middle": noise(35) + bytes(200) + noise(9),
        "repeats at the end": noise(20) + b"\xff" * 96,
        "256 zero bytes": bytes(256),
        "a run past 0x10000": noise(7) + b"\xff" * 0x10000 + noise(40),
        "a run past 2 MiB": b"\xff" * (2 << 20) + noise(16),
        "text that looks like hex": hex_text,
        "hex digits": b"0123456789abcdef" * 20,
    })
    return table


SHAPES = shapes()

# Dump commands, and the bytes of the file each dumps: from skip on, at most
# `length` of them.
DUMPS = [
    (["xxd"], 0, None), (["xxd", "-c", "7"], 0, None), (["xxd", "-g", "1"], 0, None), (["xxd", "-g", "0"], 0, None),
    (["xxd", "-g", "3", "-c", "12"], 0, None), (["xxd", "-u"], 0, None), (["xxd", "-a"], 0, None),
    (["xxd", "-a", "-c", "8"], 0, None), (["xxd", "-s", "6"], 6, None), (["xxd", "-d", "-c", "10"], 0, None),
    (["xxd", "-p"], 0, None), (["xxd", "-p", "-c", "7"], 0, None), (["xxd", "-p", "-u"], 0, None),
    (["xxd", "-p", "-c", "0"], 0, None),
    (["od", "-tx1"], 0, None), (["od", "-Ad", "-tx1"], 0, None), (["od", "-Ax", "-tx1"], 0, None),
    (["od", "-tx1z"], 0, None), (["od", "-Ax", "-tx1z", "-w8"], 0, None), (["od", "-tx1", "-w7"], 0, None),
    (["od", "-An", "-tx1", "-v"], 0, None), (["od", "-An", "-tx1z", "-v"], 0, None), (["od", "-tx1", "-v"], 0, None),
    (["od", "-tx1", "-j", "6"], 6, None), (["od", "-Ax", "-tx1", "-j", "20", "-N", "100"], 20, 100),
    (["od", "-Ad", "-tx1", "-w5", "-N", "64"], 0, 64),
    (["hexdump", "-C"], 0, None), (["hexdump", "-Cv"], 0, None), (["hd"], 0, None),
    (["hexdump", "-C", "-s", "7"], 7, None), (["hexdump", "-C", "-n", "50"], 0, 50),
]

# Where the dump cannot say what it holds, and is refused: od's offsets
# after a '*' that fit octal as well as decimal (or a lone offset that may
# be bytes), and xxd -p's three to eight bytes, which read as the last
# offset od -Ax or hexdump writes for no bytes.
OPEN_RADIX = b"whether they are octal or decimal"
LONE_TOKEN = b"alone, this is the bytes xxd -p writes"


def dump_of(tool, data, tmp_path):
    path = tmp_path / "data.bin"
    path.write_bytes(data)
    run = subprocess.run([*tool, str(path)], capture_output=True, check=False)
    if run.returncode != 0:
        pytest.skip(f"{' '.join(tool)} refuses this file: {run.stderr.decode().strip()}")
    return run.stdout


def bytes_before(tool, dump, line):
    """The bytes the lines of a dump before `line` hold, counted here by
    their columns: xxd -p's pairs; od's and hexdump's offset, then pairs up
    to the >text< or |text| column, and a '*' none known."""
    lines = dump.decode().splitlines()[:line - 1]
    if tool[:2] == ["xxd", "-p"]:
        return sum(len(text) // 2 for text in lines)
    assert tool[0] in ("od", "hexdump", "hd"), tool
    return sum(len(text.split(">")[0].split("|")[0].split()[1:]) for text in lines)


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("tool, skip, length", DUMPS, ids=[" ".join(d[0]) for d in DUMPS])
def test_a_dump_decodes_as_its_bytes(tool, skip, length, shape, tmp_path):
    """decode --hex of the dump gives what decode --binary gives of the bytes,
    offsets included, or is refused, where the dump cannot tell, before any
    record that is not right."""
    if shutil.which(tool[0]) is None:
        pytest.skip(f"{tool[0]} is not installed")
    data = SHAPES[shape]
    if len(data) > 100_000 and ("-c" in tool and "0" in tool):
        pytest.skip("one line of megabytes: covered by the line of hex pairs test")
    dump = dump_of(tool, data, tmp_path)
    dumped = data[:skip + length] if length is not None else data
    # The big runs are checked whole as values, and their offsets at a stride.
    forms = [["--format=exact"], ["--csv", "--stride=997"]] if len(data) > 100_000 else [["--csv"]]
    for form in forms:
        # A dump that starts past the end holds nothing.
        expected = nelfp_once("decode", "--binary", f"--skip={min(skip, len(data))}", *form, input=dumped)
        got = nelfp("decode", "--hex", *form, input=dump)
        if got.returncode == 2 and (OPEN_RADIX in got.stderr or LONE_TOKEN in got.stderr):
            # Refused at a line: the records of the bytes before it, and no more.
            line = int(got.stderr.split(b":")[2])
            cut = dumped[:min(skip, len(data)) + bytes_before(tool, dump, line)]
            before = nelfp("decode", "--binary", f"--skip={min(skip, len(data))}", *form, input=cut)
            assert got.stdout == before.stdout, got.stderr
            continue
        assert (got.stdout, got.returncode) == (expected.stdout, expected.returncode), got.stderr
        assert (got.stderr == b"") == (expected.stderr == b"")


def test_the_refusals_that_a_dump_cannot_avoid(tmp_path):
    """The documented ambiguities, each refused with a way out."""
    od_empty = nelfp("decode", "--hex", input=dump_of(["od", "-Ax", "-tx1"], b"", tmp_path))
    assert od_empty.returncode == 2 and LONE_TOKEN in od_empty.stderr
    assert nelfp("decode", "--hex", input=b"7D002D\n").stdout == b"0.05\n"  # upper case is no offset
    zeros = dump_of(["od", "-tx1"], bytes(256), tmp_path)
    refused = nelfp("decode", "--hex", input=zeros)
    assert refused.returncode == 2 and OPEN_RADIX in refused.stderr and b"--offsets" in refused.stderr
    stated = nelfp("decode", "--hex", "--offsets=o", input=zeros)
    assert stated.stdout == nelfp("decode", "--binary", input=bytes(256)).stdout
    assert nelfp("decode", "--hex", "--offsets=d", input=zeros).returncode == 2


# Dumps as they are cut, pasted and joined, made here by the real tools:
# each refused at the line that breaks its form, after the records of the
# bytes before that line and none of its own. (name, lines of shell that
# write the dump from A and B, the bytes whose records come first)
TEXT_A = b"ABCDEFGHIJKLMNOPQR"  # 18 bytes: six records
TEXT_B = b"abcdef0123456789abcdef0123456789"  # a character column of hex digits
CUT_PASTED_JOINED = [
    ("xxd -p, a digit lost", "xxd -p A | head -c 7", b""),
    ("pairs, then od -Ax", "printf '7d 00 2d\\n'; od -Ax -tx1 B", b"\x7d\x00\x2d"),
    ("od -An, then od -Ax", "od -An -tx1 -v A; od -Ax -tx1 A", TEXT_A),
    ("od -An -tx1z, then od -An -tx1", "od -An -tx1z -v A; od -An -tx1 -v A", TEXT_A),
    ("xxd, then xxd -p", "xxd A; xxd -p A", TEXT_A),
    ("od -Ax -v, CR line ends", "od -Ax -tx1 -v A | tr '\\n' '\\r'", b""),
    ("od -Ax -v over 64 KiB, CR line ends", "for i in $(seq 300); do cat B; done | od -Ax -tx1 -v | tr '\\n' '\\r'",
     b""),
    ("od -Ax -w1, set in", "od -Ax -tx1 -w1 A | sed 's/^/    /'", b""),
    ("od -Ax -w1, tabs", "od -Ax -tx1 -w1 A | tr ' ' '\\t'", b""),
    ("hexdump -C, set in", "hexdump -C B | sed 's/^/  /'", b""),
    ("xxd, set in", "xxd A | sed 's/^/\\t/'", b""),
]


@pytest.mark.parametrize("name, shell, before", CUT_PASTED_JOINED, ids=[c[0] for c in CUT_PASTED_JOINED])
def test_cut_pasted_and_joined_dumps_are_refused_at_their_line(name, shell, before, tmp_path):
    for tool in ("xxd", "od", "hexdump"):
        if tool in shell and shutil.which(tool) is None:
            pytest.skip(f"{tool} is not installed")
    (tmp_path / "A").write_bytes(TEXT_A)
    (tmp_path / "B").write_bytes(TEXT_B)
    dump = subprocess.run(["sh", "-c", shell], cwd=tmp_path, capture_output=True, check=True).stdout
    got = nelfp("decode", "--hex", input=dump)
    expected = nelfp("decode", "--binary", input=before[:len(before) // 3 * 3])
    assert (got.stdout, got.returncode) == (expected.stdout, 2), got.stderr
    assert got.stderr.startswith(b"nelfp: -:") and got.stderr.count(b"\n") == 1, got.stderr


# Forms that are not read, each refused at its first line, nothing written.
# The bytes are letters and digits, which many of them would misread.
OTHER_FORMS = [
    ["xxd", "-e"], ["xxd", "-b"], ["xxd", "-i"], ["xxd", "-E"],
    ["od", "-x"], ["od", "-An", "-x"], ["od", "-An", "-tx2"], ["od", "-An", "-tx4"], ["od", "-An", "-tx8"],
    ["od", "-An", "-o"], ["od", "-An", "-tu1"], ["od", "-An", "-td1"], ["od", "-Ax", "-x"], ["od", "-b"], ["od", "-c"],
    ["od", "-An", "-c"], ["od", "-tx1", "-tc"], ["od", "-Ax", "-to2"],
    ["hexdump"], ["hexdump", "-x"], ["hexdump", "-b"], ["hexdump", "-c"], ["hexdump", "-d"], ["hexdump", "-o"],
]
LISTINGS = [b"00: 7D 00 2D 40 00 01\n", b"0000 7D 00 2D 40 00 01\n", b"7d002d 30 00 01\n",
            b"0010: 7d 00 2d\n", b"7d002d 30 00 01\n40 00 01\n"]


@pytest.mark.parametrize("tool", OTHER_FORMS, ids=" ".join)
def test_other_forms_are_refused_at_their_first_line(tool, tmp_path):
    if shutil.which(tool[0]) is None:
        pytest.skip(f"{tool[0]} is not installed")
    got = nelfp("decode", "--hex", input=dump_of(tool, b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" * 3, tmp_path))
    assert (got.stdout, got.returncode) == (b"", 2)
    assert got.stderr.startswith(b"nelfp: -:1: ")


@pytest.mark.parametrize("listing", LISTINGS)
def test_listings_with_offsets_are_refused(listing):
    got = nelfp("decode", "--hex", input=listing)
    assert (got.stdout, got.returncode) == (b"", 2)
    assert got.stderr.startswith(b"nelfp: -:1: ")


def sanitizer_in(program):
    """The sanitizer a build of nelfp runs under, or None."""
    with open(program, "rb") as binary:
        text = binary.read()
    return next((name for name, mark in (("AddressSanitizer", b"__asan_init"), ("ThreadSanitizer", b"__tsan_init"),
                                        ("MemorySanitizer", b"__msan_init")) if mark in text), None)


@pytest.mark.skipif(sanitizer_in(NELFP) is not None, reason="a sanitizer's shadow memory takes more address space "
                    "than any limit that would starve nelfp")
@pytest.mark.parametrize("arguments", [["decode", "-j16"], ["decode", "--binary", "-j16", "--csv"], ["encode", "-j16"]],
                         ids=" ".join)
def test_threads_or_memory_that_cannot_be_had_stop_the_run_cleanly(arguments, tmp_path):
    """Under a limit of address space that leaves room for few threads, or
    for too few blocks: the run goes on with the threads it can start, or
    stops with "out of memory" after whole lines of the output; it is never
    killed by a signal."""
    data = (b"\x7d\x00\x2d" if "--binary" in arguments else b"1\n" if "encode" in arguments else b"7D 00 2D\n") * 600_000
    path = tmp_path / "input"
    path.write_bytes(data)
    with open(path, "rb") as source:
        whole = subprocess.run([NELFP, *(a if a != "-j16" else "-j1" for a in arguments)], stdin=source,
                               capture_output=True, check=False).stdout
    for limit in (45, 60, 100, 150):
        def small_memory(limit=limit):
            resource.setrlimit(resource.RLIMIT_AS, (limit << 20, limit << 20))

        with open(path, "rb") as source:
            run = subprocess.run([NELFP, *arguments], stdin=source, capture_output=True, check=False,
                                 preexec_fn=small_memory)
        assert run.returncode in (0, 2), (limit, run.returncode, run.stderr[-200:])
        if run.returncode == 0:
            assert (run.stdout, run.stderr) == (whole, b""), limit
        else:
            assert run.stderr == b"nelfp: out of memory\n", limit
            assert whole.startswith(run.stdout) and run.stdout[-1:] in (b"", b"\n"), limit


def test_long_lines_are_refused_in_bounded_memory(tmp_path):
    """A line is held to its limit, whatever its length: refused in a
    memory far smaller than the line, or, a line of pairs, read as it comes
    and stopped at --count. The bound is an address-space limit of 48 MiB;
    under a sanitizer, whose shadow memory takes terabytes of address
    space, it is the run's peak resident memory, beside the same run's over
    an input of one line."""
    sanitizer = sanitizer_in(NELFP)
    bound = 48 << 20

    def small_memory():
        if sanitizer is None:
            resource.setrlimit(resource.RLIMIT_AS, (bound, bound))

    def run_held(arguments, data, path):
        """The run's status, standard error and peak resident bytes."""
        path.write_bytes(data)
        with open(path, "rb") as source:
            run = subprocess.Popen([NELFP, *arguments], stdin=source, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, preexec_fn=small_memory)
            error = run.stderr.read()
            _, status, usage = os.wait4(run.pid, 0)
            run.returncode = os.waitstatus_to_exitcode(status)
        return run.returncode, error, usage.ru_maxrss * 1024

    long = 100 << 20
    cases = [
        (["decode", "--hex"], b"\0" * long, 2, b"nelfp: -:1: ", b"\0" * 16),
        (["decode", "--hex"], b"00000000: " + b"0" * long, 2, b"line longer than 65536 bytes", b"00000000: 00\n"),
        (["decode"], b"7" * long, 2, b"line longer than 4096 bytes", b"77\n"),
        (["decode", "--hex", "--count=2"], b"7d002d" * (long // 6), 0, b"", b"7d002d" * 2),
    ]
    for arguments, data, status, message, small in cases:
        returncode, error, peak = run_held(arguments, data, tmp_path / "input")
        assert returncode == status, error
        assert message in error
        if sanitizer is not None:
            _, _, baseline = run_held(arguments, small, tmp_path / "small")
            assert peak - baseline < bound, f"{peak} bytes resident under {sanitizer}, {baseline} for one line"
    assert nelfp("decode", "--hex", "--count=2", "/dev/zero").returncode == 2


# Where each byte of a record is stored, by the order's name: positions of
# the control, high and low bytes.
ORDERS = {"chl": (0, 1, 2), "clh": (0, 2, 1), "hlc": (2, 0, 1), "lhc": (2, 1, 0), "hcl": (1, 0, 2), "lch": (1, 2, 0)}


def placed(plain, order, skip, stride):
    generator = random.Random(7)
    out = bytearray(generator.getrandbits(8) for _ in range(skip))
    for i in range(0, len(plain), 3):
        slot = bytearray(generator.getrandbits(8) for _ in range(stride))
        for field, position in enumerate(ORDERS[order]):
            slot[position] = plain[i + field]
        out += slot
    return bytes(out)


@pytest.mark.parametrize("order", ORDERS)
@pytest.mark.parametrize("skip,stride,count", [(0, 3, None), (5, 4, None), (16, 8, 7), (1, 3, 1)])
def test_layouts(order, skip, stride, count, tmp_path):
    plain = records(12, 3)
    limit = plain if count is None else plain[:3 * count]
    expected = nelfp("decode", "--binary", "--format=exact", input=limit).stdout
    options = [f"--order={order}", f"--skip={skip}", f"--stride={stride}", "--format=exact"]
    if count is not None:
        options.append(f"--count={count}")
    data = placed(plain, order, skip, stride)
    path = tmp_path / "placed.bin"
    path.write_bytes(data)
    assert nelfp("decode", "--binary", *options, str(path)).stdout == expected
    hex_text = "\n".join(data[i:i + 16].hex(" ") for i in range(0, len(data), 16)).encode()
    assert nelfp("decode", "--hex", *options, input=hex_text).stdout == expected


def two_files(tmp_path, form):
    """Two inputs in one form, and the records each holds: (file, line,
    offset, control, high, low)."""
    expected = []
    names = []
    for n, seed in enumerate((4, 5)):
        data = records(9, seed) + bytes([0x30, 0x00, 0x01])  # one invalid for sure
        path = tmp_path / f"input {n},{form}"
        if form == "text":
            text = "# a comment\n\n"
            for i in range(0, len(data), 3):
                expected.append((str(path), text.count("\n") + 1, len(text.encode()), *data[i:i + 3]))
                text += f"{data[i]:02X} {data[i + 1]:02X} {data[i + 2]:02X}  # record\n"
            path.write_text(text)
        else:
            expected += [(str(path), None, i, *data[i:i + 3]) for i in range(0, len(data), 3)]
            path.write_bytes(data if form == "binary" else data.hex().encode() + b"\n")
        names.append(str(path))
    return names, expected


@pytest.mark.parametrize("form", ["text", "binary", "hex"])
def test_json_lines(form, tmp_path):
    names, expected = two_files(tmp_path, form)
    option = [] if form == "text" else [f"--{form}"]
    run = nelfp("decode", "--json", "--format=exact", *option, *names)
    assert run.returncode == 1  # an invalid record
    lines = run.stdout.decode().splitlines()
    assert len(lines) == len(expected)
    for line, (file, number, offset, control, high, low) in zip(lines, expected):
        got = json.loads(line)
        value = float32(control, high << 8 | low)
        assert got["file"] == file
        assert got["line"] == number
        assert got["offset"] == offset
        assert got["bytes"] == f"{control:02X}{high:02X}{low:02X}"
        assert got["valid"] == (value is not None)
        if value is None:
            assert got["value"] is None and got["text"] is None
        else:
            assert struct.unpack("f", struct.pack("f", got["value"]))[0] == value
            assert Fraction(got["text"]) == Fraction(value)
    if shutil.which("jq"):
        jq = subprocess.run(["jq", "-c", "."], input=run.stdout, capture_output=True, check=False)
        assert jq.returncode == 0
        assert len(jq.stdout.splitlines()) == len(expected)


@pytest.mark.parametrize("form", ["text", "binary", "hex"])
def test_csv_rows(form, tmp_path):
    names, expected = two_files(tmp_path, form)
    option = [] if form == "text" else [f"--{form}"]
    run = nelfp("decode", "--csv", "--format=exact", *option, *names)
    rows = list(csv.DictReader(io.StringIO(run.stdout.decode())))
    assert list(rows[0]) == ["file", "line", "offset", "control", "high", "low", "valid", "value"]
    assert len(rows) == len(expected)
    for row, (file, number, offset, control, high, low) in zip(rows, expected):
        value = float32(control, high << 8 | low)
        assert row["file"] == file
        assert row["line"] == ("" if number is None else str(number))
        assert row["offset"] == str(offset)
        assert (row["control"], row["high"], row["low"]) == (f"{control:02X}", f"{high:02X}", f"{low:02X}")
        assert row["valid"] == ("false" if value is None else "true")
        assert (row["value"] == "") if value is None else (Fraction(row["value"]) == Fraction(value))


def signed_decimal(text):
    return Fraction(text.lstrip("+"))


@pytest.mark.parametrize("number", [
    "0.045" + "0" * 20000 + "1",
    "0.04499999" + "9" * 30000,
    "-123.456789" + "0" * 5000 + "7",
    "65535" + "0" * 15 + "." + "0" * 9000 + "1",
], ids=["0.045 then 20000 digits", "0.045 less 1e-30008", "-123.456789 then 5000 digits", "65535e15 and a bit"])
def test_verbose_difference_is_exact(number):
    run = nelfp("encode", "--verbose", number)
    assert run.returncode == 0
    exact, difference = run.stdout.decode().split()[3:]
    value = Fraction(exact)
    assert signed_decimal(difference) == value - Fraction(number)


def test_verbose_far_off_difference_is_a_marked_bound():
    run = nelfp("encode", "--verbose", "--round=up", "1e-999999999999")
    exact, difference = run.stdout.decode().split()[3:]
    assert not difference[0].isdigit() and difference[0] not in "+-"  # the mark of a bound
    assert signed_decimal(difference[1:]) >= Fraction(exact) - Fraction(1, 10 ** 40)


def test_progress_leaves_standard_output_alone(tmp_path):
    data = records(300_000, 6)
    path = tmp_path / "records.bin"
    path.write_bytes(data)
    plain = nelfp("decode", "--binary", str(path))
    piped = nelfp("decode", "--binary", "--progress", str(path))
    assert piped.stdout == plain.stdout
    assert piped.returncode == plain.returncode
    # Not a terminal: whole lines, the last of them the summary.
    lines = piped.stderr.decode().split("\n")
    assert lines[-1] == "" and b"\r" not in piped.stderr
    assert lines[-2].startswith("nelfp: 300000 records, 0.9 MB read")

    # A standard error that takes nothing changes nothing else.
    with open(os.devnull if not os.path.exists("/dev/full") else "/dev/full", "wb") as full:
        lost = subprocess.run([NELFP, "decode", "--binary", "--progress", str(path)], stdout=subprocess.PIPE,
                              stderr=full, check=False)
    assert lost.stdout == plain.stdout
    assert lost.returncode == plain.returncode

    # A terminal: the line is drawn in place, with the share done, and left
    # as one summary line.
    controller, terminal = pty.openpty()
    with open(tmp_path / "out", "wb") as out:
        run = subprocess.run([NELFP, "decode", "--binary", "--progress", str(path)], stdout=out, stderr=terminal,
                             check=False)
    os.close(terminal)
    shown = b""
    while True:
        try:
            part = os.read(controller, 65536)
        except OSError:
            break
        if not part:
            break
        shown += part
    os.close(controller)
    assert (tmp_path / "out").read_bytes() == plain.stdout
    assert run.returncode == plain.returncode
    assert shown.startswith(b"\rnelfp: ") and b"%" in shown
    assert shown.endswith(b"\r\n") and shown.count(b"\n") == 1
    assert shown.split(b"\r")[-2].startswith(b"nelfp: 300000 records, 0.9 MB read")


HERE = pathlib.Path(__file__).resolve().parent
TROUBLES = [[field.strip() for field in line.split("|")[1:]]
            for line in (HERE / "record_policy_cases.txt").read_text().splitlines() if line.startswith("trouble |")]
# What each command reads: a record before the trouble, one after it in the
# same input (never read), and the next input. check writes CSV, a row a line.
COMMANDS = {
    "decode": (["decode"], b"7D 00 2D\n", b"30 00 01\n", b"40 00 01\n"),
    "decode --hex": (["decode", "--hex"], b"7d 00 2d\n", b"30 00 01\n", b"40 00 01\n"),
    "encode": (["encode"], b"1\n", b"2\n", "3"),
    "check": (["check", "--csv"], b"1 40 00 01\n", b"2 40 00 01\n", b"1 40 00 02\n"),
}
MALFORMED = {"decode": "not three hex bytes or six hex digits", "decode --hex": "not hex byte pairs",
             "check": "expected a number and three hex bytes (0.045 7D 00 2D)"}


def troubled_input(kind, variant, command, before, after, directory):
    """The troubled input, "input" in `directory`, or standard input for encode:
    (the input's bytes or None, a file descriptor for standard input or None,
    the message, the options)."""
    name = "-" if command == "encode" else "input"
    path = directory / "input"
    if kind == "a missing file or a directory":
        if command == "encode":
            return None, os.open(directory, os.O_RDONLY), f"{name}: Is a directory", []
        if variant == "missing":
            return None, None, f"{name}: No such file or directory", []
        path.mkdir()
        return None, None, f"{name}: Is a directory", []
    if kind == "a read error":
        # /proc/self/mem reads fail at offset 0, which no process maps.
        if command == "encode":
            return None, os.open("/proc/self/mem", os.O_RDONLY), f"{name}: read error: Input/output error", []
        path.symlink_to("/proc/self/mem")
        return None, None, f"{name}: read error: Input/output error", []
    if kind == "a line longer than 4096 bytes":
        return before + b"7" * 5000 + b"\n" + after, None, f"{name}:2: line longer than 4096 bytes", []
    if kind == "a malformed record":
        return before + b"zz\n" + after, None, f"{name}:2: 'zz': {MALFORMED[command]}", []
    if kind == "a partial record at the end":
        return b"\x7d\x00\x2d\x40", None, f"{name}: partial record of 1 byte at offset 3, at the end", ["--binary"]
    raise AssertionError(f"no input makes {kind!r}")


# A dump read with --hex meets the same troubles, but for its own longest line
# and for the partial record, which the table's decode meets with --binary.
HEX_TOO = ("a missing file or a directory", "a read error", "a malformed record", "a failed write")


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/mem for a read error")
@pytest.mark.parametrize("threads", ["-j1", "-j4"])
@pytest.mark.parametrize("kind, variant, stop, command", [
    (kind, variant, stop, mode) for kind, stop, fronts in TROUBLES for command in fronts.split() if command != "page"
    for mode in ([command, "decode --hex"] if command == "decode" and kind in HEX_TOO else [command])
    for variant in (["missing", "directory"] if kind == "a missing file or a directory" and command != "encode" else [""])])
def test_each_trouble_stops_as_the_table_says(kind, variant, stop, command, threads, tmp_path):
    """Each trouble, met between two records of an input, then the next
    input: the records before it are written, the message said, the status
    2, and then the next input read (the file) or nothing more (the run),
    on one thread and on several, every line a block of its own."""
    options, before, after, later = COMMANDS[command]
    environment = dict(os.environ, NELFP_BLOCK_RECORDS="1")
    if kind == "a failed write":
        # Far more than an output buffer, then an input that is never opened.
        data = before * 300_000
        arguments = ["-", "x"] if command == "encode" else ["input", "missing"]
        (tmp_path / "input").write_bytes(data)
        with open("/dev/full", "wb") as full:
            run = subprocess.run([NELFP, *options, threads, *arguments], input=data, stdout=full, stderr=subprocess.PIPE,
                                 cwd=tmp_path, env=environment, check=False)
        assert stop == "the run"
        assert (run.stderr, run.returncode) == (b"nelfp: write error: No space left on device\n", 2)
        return
    clean, troubled = tmp_path / "clean", tmp_path / "troubled"
    clean.mkdir()
    troubled.mkdir()
    data, stdin, message, extra = troubled_input(kind, variant, command, before, after, troubled)
    # The same run with the input cut at the trouble: what must be written.
    shown = before if data is not None and data.startswith(before) and kind != "a partial record at the end" else b""
    if extra:
        shown = b"\x7d\x00\x2d"
    arguments = ["-", later] if command == "encode" else ["input", "next"]
    for directory in (clean, troubled):
        if command != "encode":
            (directory / "next").write_bytes(later)
    (clean / "input").write_bytes(shown)
    if data is not None and command != "encode":
        (troubled / "input").write_bytes(data)
    try:
        expected = subprocess.run([NELFP, *options, *extra, threads, *arguments], input=shown, capture_output=True,
                                  cwd=clean, env=environment, check=False)
        run = subprocess.run([NELFP, *options, *extra, threads, *arguments], capture_output=True, cwd=troubled,
                             env=environment, check=False,
                             **({"stdin": stdin} if stdin is not None else {"input": data if command == "encode" else b""}))
    finally:
        if stdin is not None:
            os.close(stdin)
    assert expected.stderr == b"" and expected.returncode in (0, 1)
    assert stop == "the file"
    assert run.stdout == expected.stdout
    assert (run.stderr.decode(), run.returncode) == (f"nelfp: {message}\n", 2)


def test_the_manual_has_the_table_of_troubles():
    """nelfp's manual gives the table of cases, row for row."""
    page = (HERE.parent / "docs" / "nelfp.1.in").read_text()
    table = page[page.index(".TS\n", page.index(".SH TROUBLE")):page.index(".TE\n", page.index(".SH TROUBLE"))]
    rows = [line.split("\t") for line in table.splitlines()[3:]]
    assert rows == [[kind, stop, ", ".join(c for c in fronts.split() if c != "page")] for kind, stop, fronts in TROUBLES]


def read_within(fd, size, seconds):
    """`size` bytes from `fd`, as soon as they are there, or what came
    within `seconds`."""
    got = b""
    deadline = time.monotonic() + seconds
    while len(got) < size:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        part = os.read(fd, size - len(got))
        if not part:
            break
        got += part
    return got


LIVE = [
    (["decode"], [b"7D 00 2D\n", b"40 00 01\n", b"30 00 01\n"], [b"0.05\n", b"1.00\n", b"invalid\n"]),
    (["decode", "--csv"], [b"7D 00 2D\n", b"40 00 01\n"], [b"file,line,offset,control,high,low,valid,value\n-,1,0,7D,00,2D,true,0.05\n",
                                                         b"-,2,9,40,00,01,true,1.00\n"]),
    # A record cut by the pause is answered when its last byte comes.
    (["decode", "--binary", "--stride=4"], [b"\x7d\x00\x2d\x00", b"\x40\x00", b"\x01\x00"], [b"0.05\n", None, b"1.00\n"]),
    (["decode", "--hex"], [b"7d 00 2d\n", b"40 00 01\n"], [b"0.05\n", b"1.00\n"]),
    (["encode"], [b"0.045\n", b"1\n"], [b"7D 00 2D\n", b"40 00 01\n"]),
    (["check"], [b"1 40 00 02\n", b"0.5 DF 00 01\n"], [b"-:1: 1: 40 00 02 decodes to 2, not 1; 1 encodes as 40 00 01\n", None]),
]


@pytest.mark.parametrize("args,lines,answers", LIVE, ids=[" ".join(case[0]) for case in LIVE])
@pytest.mark.parametrize("threads", ["-j1", "-j4"])
def test_each_line_is_answered_before_the_next_comes_through_a_pipe(args, lines, answers, threads):
    run = subprocess.Popen([NELFP, *args, threads], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    try:
        for line, answer in zip(lines, answers):
            run.stdin.write(line)
            run.stdin.flush()
            if answer is None:
                assert read_within(run.stdout.fileno(), 1, 0.2) == b""
            else:
                assert read_within(run.stdout.fileno(), len(answer), 10) == answer, f"no answer to {line!r}"
        run.stdin.close()
        assert run.wait(10) in (0, 1)
    finally:
        run.kill()
        run.wait()


@pytest.mark.parametrize("threads", ["-j1", "-j4"])
def test_each_line_is_answered_before_the_next_comes_on_a_terminal(threads):
    controller, terminal = pty.openpty()
    run = subprocess.Popen([NELFP, "decode", threads], stdin=terminal, stdout=terminal, stderr=terminal)
    os.close(terminal)
    try:
        for line, answer in ((b"7D 00 2D\n", b"0.05\r\n"), (b"40 00 01\n", b"1.00\r\n")):
            os.write(controller, line)
            # The terminal echoes the line, then shows the answer.
            shown = line.replace(b"\n", b"\r\n") + answer
            assert read_within(controller, len(shown), 10) == shown
        os.write(controller, b"\x04")
        assert run.wait(10) == 0
    finally:
        run.kill()
        run.wait()
        os.close(controller)


def writes_of(args, stdin, stdout):
    """The write calls a run of nelfp makes, from /proc, read once it has
    exited and before it is reaped."""
    run = subprocess.Popen([NELFP, *args], stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL)
    os.waitid(os.P_PID, run.pid, os.WEXITED | os.WNOWAIT)
    io = dict(line.split(": ") for line in pathlib.Path(f"/proc/{run.pid}/io").read_text().splitlines())
    assert run.wait() == 0
    return int(io["syscw"])


@pytest.mark.skipif(not os.path.exists("/proc/self/io"), reason="counts writes by /proc/PID/io")
def test_lines_are_written_one_at_a_time_only_to_a_terminal(tmp_path):
    """Line buffering follows standard output, as grep's does: a file's
    records typed at a shell (standard input a terminal) go out a block at a
    time, and each line on its own only where standard output is a terminal."""
    path = tmp_path / "records.bin"
    path.write_bytes(b"\x40\x00\x01" * 500)
    controller, terminal = pty.openpty()
    try:
        with open(tmp_path / "values.txt", "wb") as values:
            assert writes_of(["decode", "--binary", str(path)], terminal, values) < 10
        assert (tmp_path / "values.txt").read_bytes() == b"1.00\n" * 500
        with open(os.devnull, "rb") as nothing:
            assert writes_of(["decode", "--binary", str(path)], nothing, terminal) >= 500
    finally:
        os.close(terminal)
        os.close(controller)


def test_pauses_cut_nothing(tmp_path):
    """Input that comes in pieces, with pauses between them, cuts blocks at
    every pause: the output is the whole file's."""
    data = records(3000, 8)
    text = "".join(f"{data[i]:02X} {data[i + 1]:02X} {data[i + 2]:02X}\n" for i in range(0, len(data), 3)).encode()
    generator = random.Random(9)
    for args, content in ((["decode", "--binary"], data), (["decode", "--binary", "--stride=5", "--skip=1"], data),
                          (["decode", "--binary", "--csv", "--stride=70"], data),
                          (["decode", "--hex", "--count=700"], data.hex().encode()),
                          (["decode", "--json"], text)):
        path = tmp_path / "input"
        path.write_bytes(content)
        with open(path, "rb") as source:
            whole = subprocess.run([NELFP, *args, "-j1"], stdin=source, capture_output=True, check=False)
        run = subprocess.Popen([NELFP, *args, "-j3"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        at = 0
        while at < len(content):
            size = generator.choice([1, 2, 3, 5, 70, 1000])
            run.stdin.write(content[at:at + size])
            run.stdin.flush()
            at += size
            if generator.random() < 0.05:
                time.sleep(0.002)
        out, err = run.communicate()
        assert (out, err, run.returncode) == (whole.stdout, whole.stderr, whole.returncode), args


ENDLESS = [
    ("decode --binary /dev/zero", [NELFP, "decode", "--binary", "/dev/zero"], None),
    ("decode", [NELFP, "decode"], b"7D 00 2D\n"),
    ("decode --hex", [NELFP, "decode", "--hex"], b"7d002d\n"),
    ("encode", [NELFP, "encode"], b"0.045\n"),
    ("check", [NELFP, "check"], b"0.045 7D 00 2E\n"),
]


def endless(line):
    """A process that writes `line` until its reader goes."""
    return subprocess.Popen([sys.executable, "-c", "import sys\nline = sys.argv[1].encode()\n"
                             "try:\n    while True: sys.stdout.buffer.write(line * 1000)\nexcept OSError: pass",
                             line.decode()], stdout=subprocess.PIPE)


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full")
@pytest.mark.parametrize("name,command,line", ENDLESS, ids=[case[0] for case in ENDLESS])
@pytest.mark.parametrize("threads", ["-j1", "-j4"])
def test_a_failed_write_ends_an_endless_run(name, command, line, threads):
    source = endless(line) if line else None
    with open("/dev/full", "wb") as full:
        run = subprocess.run([*command, threads], stdin=source.stdout if source else subprocess.DEVNULL, stdout=full,
                             stderr=subprocess.PIPE, timeout=20, check=False)
    if source:
        source.stdout.close()
        source.wait(10)
    assert run.returncode == 2
    assert run.stderr == b"nelfp: write error: No space left on device\n"


@pytest.mark.parametrize("name,command,line", ENDLESS, ids=[case[0] for case in ENDLESS])
def test_a_closed_pipe_ends_an_endless_run_with_sigpipe_ignored(name, command, line):
    source = endless(line) if line else None
    run = subprocess.Popen(command, stdin=source.stdout if source else subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
    assert run.stdout.readline()
    run.stdout.close()
    err = run.stderr.read()
    assert run.wait(20) == 2
    assert err == b"nelfp: write error: Broken pipe\n"
    if source:
        source.stdout.close()
        source.wait(10)


@pytest.mark.parametrize("name,command,line", ENDLESS, ids=[case[0] for case in ENDLESS])
def test_a_closed_pipe_ends_an_endless_run_by_sigpipe(name, command, line):
    source = endless(line) if line else None
    run = subprocess.Popen(command, stdin=source.stdout if source else subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    assert run.stdout.readline()
    run.stdout.close()
    assert run.wait(20) == -signal.SIGPIPE
    assert run.stderr.read() == b""
    if source:
        source.stdout.close()
        source.wait(10)
