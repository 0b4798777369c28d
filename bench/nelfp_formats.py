#!/usr/bin/env python3
"""Times each output form of `nelfp decode --binary` on 20M valid random
records (60 MB): on one thread to /dev/null, as megabytes of text a second,
and on the default threads through a pipe, `nelfp decode --binary FILE
[--csv|--json] | wc -c` against `cat TEXT | wc -c` of the same output, in
alternating rounds; medians, and the ratio of each round.

    bench/nelfp_formats.py [--quick] [BUILD_DIR]

Run it under `taskset -c CPUS` to keep it to some processors; nelfp's
default threads are then one a processor it may use. Needs a build of
nelfp (cmake --build --preset default).
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from nelfp_threads import command_line, timed

FORMS = {"plain": "", "csv": "--csv", "json": "--json"}


def main():
    quick, nelfp = command_line("nelfp_formats.py")
    count = 200_000 if quick else 20_000_000
    rounds = 2 if quick else 5
    generator = random.Random(1)
    data = bytearray(generator.randbytes(3 * count))
    data[0::3] = bytes(b | 0x40 for b in data[0::3])  # every record valid
    load_before = os.getloadavg()
    with tempfile.TemporaryDirectory() as scratch:
        records = os.path.join(scratch, "records.bin")
        text = os.path.join(scratch, "text")
        with open(records, "wb") as f:
            f.write(data)
        usable = len(os.sched_getaffinity(0))
        print(f"{time.strftime('%Y-%m-%d')}, {os.cpu_count()} CPUs, {usable} usable (nelfp's default "
              f"{min(usable, 16)} threads through the pipe), {count:,} valid records; medians of {rounds} "
              f"alternating rounds")
        print(f"{'form':6} {'text':>9} {'one thread':>14} {'pipe':>8} {'cat':>8} {'ratio':>6}  rounds")
        slow = []
        for form, flag in FORMS.items():
            with open(text, "wb") as out:
                subprocess.run(f"{nelfp} decode --binary {records} {flag}", shell=True, stdout=out, check=True)
            size = os.path.getsize(text)
            one, piped, plain_cat, ratios = [], [], [], []
            for _ in range(rounds):
                one.append(timed(f"{nelfp} decode -j1 --binary {records} {flag}"))
                piped.append(timed(f"{nelfp} decode --binary {records} {flag} | wc -c"))
                plain_cat.append(timed(f"cat {text} | wc -c"))
                ratios.append(piped[-1] / plain_cat[-1])
            print(f"{form:6} {size / 1e6:7.0f}MB {size / statistics.median(one) / 1e6:9.0f} MB/s "
                  f"{statistics.median(piped):7.3f}s {statistics.median(plain_cat):7.3f}s "
                  f"{statistics.median(ratios):6.2f}  " + " ".join(f"{r:.2f}" for r in ratios))
            if statistics.median(ratios) > 1.25:
                slow.append(form)
    load_after = os.getloadavg()
    print(f"load {load_before[0]:.1f} before and {load_after[0]:.1f} after")
    if slow:
        print(f"nelfp_formats.py: {', '.join(slow)} through a pipe slower than 1.25 times cat", file=sys.stderr)


if __name__ == "__main__":
    main()
