#!/usr/bin/env python3
"""Times `nelfp decode` against the Python loops a user would write instead,
side by side in one run, on the same 2M random records: packed, text lines
and a hex dump (xxd -p), each read from standard input and written to
standard output, nelfp on one thread (-j1) and on its default threads; then
nelfp's JSON and CSV, and decoding with --progress.

    bench/nelfp_compare.py [--quick] [BUILD_DIR]

Two loops for each input: the plain one, a record at a time, struct for the
fields and the float32 rounding, "%.2f" for the digits, print for the line;
and the one that builds the lines in a list and writes them once. Each
loop's output is first checked to be the very bytes nelfp writes. Needs a
build of nelfp (cmake --build --preset default).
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

BINARY_LIST = "import struct, sys\n" + DECODE + r'''
data = sys.stdin.buffer.read()
lines = [decode(control, word) for control, word in struct.iter_unpack(">BH", data)]
sys.stdout.write("\n".join(lines) + "\n")
'''

TEXT_LOOP = "import struct, sys\n" + DECODE + r'''
for line in sys.stdin:
    control, high, low = (int(field, 16) for field in line.split())
    print(decode(control, high << 8 | low))
'''

TEXT_LIST = "import struct, sys\n" + DECODE + r'''
lines = []
for line in sys.stdin:
    control, high, low = line.split()
    lines.append(decode(int(control, 16), int(high + low, 16)))
sys.stdout.write("\n".join(lines) + "\n")
'''

HEX_LOOP = "import struct, sys\n" + DECODE + r'''
data = bytes.fromhex(sys.stdin.read())
for control, word in struct.iter_unpack(">BH", data):
    print(decode(control, word))
'''

HEX_LIST = "import struct, sys\n" + DECODE + r'''
data = bytes.fromhex(sys.stdin.read())
lines = [decode(control, word) for control, word in struct.iter_unpack(">BH", data)]
sys.stdout.write("\n".join(lines) + "\n")
'''


def timed(command, path, output=subprocess.DEVNULL):
    with open(path, "rb") as source:
        start = time.perf_counter()
        subprocess.run(command, stdin=source, stdout=output, stderr=subprocess.DEVNULL, check=False)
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
    rounds = 1 if quick else 5

    generator = random.Random(1)
    data = bytes(generator.getrandbits(8) for _ in range(3 * count))
    text = "".join(f"{data[i]:02X} {data[i + 1]:02X} {data[i + 2]:02X}\n" for i in range(0, len(data), 3))
    dump = "".join(data[i:i + 30].hex() + "\n" for i in range(0, len(data), 30))  # as xxd -p writes it
    inputs = {
        "binary": ("records.bin", data, [nelfp, "decode", "-j1", "--binary"], BINARY_LOOP, BINARY_LIST, 50),
        "text": ("records.txt", text.encode(), [nelfp, "decode", "-j1"], TEXT_LOOP, TEXT_LIST, 40),
        "hex": ("records.hex", dump.encode(), [nelfp, "decode", "-j1", "--hex"], HEX_LOOP, HEX_LIST, 40),
    }
    print(f"{count} random records, standard input to standard output, best of {rounds}")
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        paths = {}
        for name, (file_name, content, program, loop, list_loop, wanted) in inputs.items():
            path = os.path.join(folder, file_name)
            paths[name] = path
            with open(path, "wb") as f:
                f.write(content)
            with open(path, "rb") as source:
                expected = subprocess.run(program, stdin=source, capture_output=True, check=False).stdout
            for kind, python in (("plain", loop), ("list", list_loop)):
                with open(path, "rb") as source:
                    got = subprocess.run([sys.executable, "-c", python], stdin=source, capture_output=True,
                                         check=False).stdout
                if got != expected:
                    sys.exit(f"nelfp_compare.py: the {kind} Python loop and nelfp disagree on {name} input")
            plain_time = min(timed([sys.executable, "-c", loop], path) for _ in range(rounds))
            list_time = min(timed([sys.executable, "-c", list_loop], path) for _ in range(rounds))
            nelfp_time = min(timed(program, path) for _ in range(rounds))
            threads = [part for part in program if part != "-j1"]
            threads_time = min(timed(threads, path) for _ in range(rounds))
            ratio = list_time / nelfp_time
            failed = failed or (not quick and ratio < wanted)
            print(f"{name:6}: nelfp -j1 {nelfp_time * 1e9 / count:5.1f} ns a record; Python loop "
                  f"{plain_time * 1e9 / count:5.0f} ns ({plain_time / nelfp_time:4.0f} times), list-building "
                  f"loop {list_time * 1e9 / count:5.0f} ns ({ratio:4.0f} times, wanted {wanted}); "
                  f"nelfp's default threads {threads_time * 1e9 / count:5.1f} ns ({list_time / threads_time:4.0f} times)")

        print("nelfp -j1's other outputs and --progress (reported, not bound):")
        others = {
            "binary --json": [nelfp, "decode", "-j1", "--binary", "--json"],
            "binary --csv": [nelfp, "decode", "-j1", "--binary", "--csv"],
            "text --json": [nelfp, "decode", "-j1", "--json"],
            "hex --csv": [nelfp, "decode", "-j1", "--hex", "--csv"],
        }
        for name, program in others.items():
            path = paths[name.split()[0]]
            best = min(timed(program, path) for _ in range(rounds))
            print(f"  {name:14} {best * 1e9 / count:5.1f} ns a record")
        # --progress against the same run without it, interleaved so that the
        # machine's drift falls on both alike.
        with_progress = []
        without = []
        for _ in range(rounds * 2):
            without.append(timed([nelfp, "decode", "-j1", "--binary"], paths["binary"]))
            with_progress.append(timed([nelfp, "decode", "-j1", "--binary", "--progress"], paths["binary"]))
        plain_best = min(without)
        progress_best = min(with_progress)
        print(f"  binary without --progress {len(data) / plain_best / 1e6:6.1f} MB/s, with it "
              f"{len(data) / progress_best / 1e6:6.1f} MB/s ({(progress_best / plain_best - 1) * 100:+.1f}%)")
    if failed:
        sys.exit("nelfp_compare.py: nelfp is not as far ahead as wanted")


if __name__ == "__main__":
    main()
