"""nelfp against the tools that make its input and read its output: dumps
made here by the real xxd, od and hexdump, records placed here in every
layout, JSON and CSV read back with json, csv and jq, differences worked out
with fractions, and --progress through a pseudo-terminal and a pipe; and
nelfp as a live pipeline sees it: answers as the lines come, through a pipe
and a terminal, and the end of the run at the first failed write.

    NELFP=build/default/src/nelfp python3 -m pytest tests/nelfp_test.py
"""
import csv
import io
import json
import os
import pty
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
from fractions import Fraction

import pytest

NELFP = os.environ.get("NELFP", "build/default/src/nelfp")
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)  # the long numbers below are the point


def nelfp(*args, input=b""):
    return subprocess.run([NELFP, *args], input=input, capture_output=True, check=False)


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


@pytest.fixture(scope="module")
def fixture_binary(tmp_path_factory):
    """Records, then a run of zeros long enough for od and hexdump to write
    '*', then more records; 3 * 70 bytes in all."""
    path = tmp_path_factory.mktemp("dump") / "fixture.bin"
    path.write_bytes(records(20, 1) + bytes(96) + records(18, 2))
    return path


DUMPS = [
    ["xxd"], ["xxd", "-p"], ["xxd", "-g1", "-c7"], ["xxd", "-a"],
    ["od", "-tx1"], ["od", "-Ad", "-tx1"], ["od", "-Ax", "-tx1z"], ["od", "-tx1", "-w7"], ["od", "-An", "-tx1", "-v"],
    ["hexdump", "-C"], ["hexdump", "-Cv"],
]


@pytest.mark.parametrize("tool", DUMPS, ids=" ".join)
def test_a_dump_decodes_as_its_bytes(tool, fixture_binary):
    if shutil.which(tool[0]) is None:
        pytest.skip(f"{tool[0]} is not installed")
    dump = subprocess.run([*tool, str(fixture_binary)], capture_output=True, check=True).stdout
    expected = nelfp("decode", "--binary", str(fixture_binary))
    got = nelfp("decode", "--hex", input=dump)
    assert got.stderr == b""
    assert got.stdout == expected.stdout
    assert got.returncode == expected.returncode


# od -Ax's dump of nothing, "000000", is also three zero bytes in xxd -p -c3's
# form, which is the older reading and is kept.
@pytest.mark.parametrize("tool", [tool for tool in DUMPS if "-Ax" not in tool], ids=" ".join)
def test_the_dump_of_nothing_holds_no_records(tool, tmp_path):
    if shutil.which(tool[0]) is None:
        pytest.skip(f"{tool[0]} is not installed")
    empty = tmp_path / "empty.bin"
    empty.write_bytes(b"")
    dump = subprocess.run([*tool, str(empty)], capture_output=True, check=True).stdout
    got = nelfp("decode", "--hex", input=dump)
    assert (got.stdout, got.stderr, got.returncode) == (b"", b"", 0)


def test_a_repeat_without_offsets_is_refused(fixture_binary):
    if shutil.which("od") is None:
        pytest.skip("od is not installed")
    dump = subprocess.run(["od", "-An", "-tx1", str(fixture_binary)], capture_output=True, check=True).stdout
    assert b"*" in dump
    got = nelfp("decode", "--hex", input=dump)
    assert got.returncode == 2
    assert b"-v" in got.stderr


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


@pytest.mark.parametrize("command", [["encode"], ["decode"], ["decode", "--binary"], ["decode", "--hex"], ["check"]],
                         ids=" ".join)
def test_a_read_error_gives_its_reason(command):
    directory = os.open("/", os.O_RDONLY)
    try:
        run = subprocess.run([NELFP, *command], stdin=directory, capture_output=True, check=False)
    finally:
        os.close(directory)
    assert run.stderr == b"nelfp: -: read error: Is a directory\n"
    assert run.returncode == 2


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


def test_pauses_cut_nothing(tmp_path):
    """Input that comes in pieces, with pauses between them, cuts blocks at
    every pause: the output is the whole file's."""
    data = records(3000, 8)
    text = "".join(f"{data[i]:02X} {data[i + 1]:02X} {data[i + 2]:02X}\n" for i in range(0, len(data), 3)).encode()
    generator = random.Random(9)
    for args, content in ((["decode", "--binary", "--stride=5", "--skip=1"], data),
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
