#!/usr/bin/env python3
"""Times `nelfp decode` against the Python loop a user would write instead,
side by side in one run, on the same 2M random records, binary and text,
each read from standard input and written to standard output.

    bench/nelfp_compare.py [--quick] [BUILD_DIR]

The loop is the plain one: a record at a time, struct for the fields and
the float32 rounding, "%.2f" for the digits, print for the line. Its output
is first checked to be the very bytes nelfp writes. Needs a build of nelfp
(cmake --build --preset default).
"""
import os
import random
import subprocess
import sys
import tempfile
import time

DECODE = r'''
def decode(control, word):
    if not control & 0x40:
        return "invalid"
    mantissa = word - 0x10000 if control & 0x80 and word >= 0x8000 else word
    exponent = control & 0x1F
    if exponent & 0x10:
        exponent -= 32
    base = 10.0 if control & 0x20 else 2.0
    return "%.2f" % struct.unpack("f", struct.pack("f", mantissa * base ** exponent))[0]
'''

BINARY_LOOP = "import struct, sys\n" + DECODE + r'''
read = sys.stdin.buffer.read
while True:
    record = read(3)
    if len(record) < 3:
        break
    print(decode(*struct.unpack(">BH", record)))
'''

TEXT_LOOP = "import struct, sys\n" + DECODE + r'''
for line in sys.stdin:
    control, high, low = (int(field, 16) for field in line.split())
    print(decode(control, high << 8 | low))
'''


def timed(command, path, output=subprocess.DEVNULL):
    with open(path, "rb") as source:
        start = time.perf_counter()
        subprocess.run(command, stdin=source, stdout=output, check=False)
        return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = args[0] if args else "build/default"
    nelfp = os.path.join(build, "src", "nelfp")
    if not os.access(nelfp, os.X_OK):
        sys.exit(f"nelfp_compare.py: {nelfp}: not built (cmake --build --preset default)")
    count = 20_000 if quick else 2_000_000
    rounds = 1 if quick else 3

    generator = random.Random(1)
    data = bytes(generator.getrandbits(8) for _ in range(3 * count))
    text = "".join(f"{data[i]:02X} {data[i + 1]:02X} {data[i + 2]:02X}\n" for i in range(0, len(data), 3))
    runs = {
        "binary": ([sys.executable, "-c", BINARY_LOOP], [nelfp, "decode", "--binary"], "records.bin", data),
        "text": ([sys.executable, "-c", TEXT_LOOP], [nelfp, "decode"], "records.txt", text.encode()),
    }
    print(f"{count} random records, standard input to standard output, best of {rounds}")
    with tempfile.TemporaryDirectory() as folder:
        for name, (loop, program, file_name, content) in runs.items():
            path = os.path.join(folder, file_name)
            with open(path, "wb") as f:
                f.write(content)
            with open(path, "rb") as source:
                expected = subprocess.run(program, stdin=source, capture_output=True, check=False).stdout
            with open(path, "rb") as source:
                if subprocess.run(loop, stdin=source, capture_output=True, check=False).stdout != expected:
                    sys.exit(f"nelfp_compare.py: the Python loop and nelfp disagree on {name} input")
            loop_time = min(timed(loop, path) for _ in range(rounds))
            nelfp_time = min(timed(program, path) for _ in range(rounds))
            print(f"{name:6}: Python loop {loop_time * 1e9 / count:5.0f} ns a record, "
                  f"nelfp {nelfp_time * 1e9 / count:5.1f} ns: {loop_time / nelfp_time:.0f} times faster")


if __name__ == "__main__":
    main()
