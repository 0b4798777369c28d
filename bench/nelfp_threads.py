#!/usr/bin/env python3
"""Times `nelfp decode --binary` on a 200 MB file of random packed records,
on 1, 2, 4 and 8 threads and on its default threads, in alternating rounds
(medians reported); then `nelfp decode --binary FILE | wc -c` against `cat`
of the same output text through the same kind of pipe, and the file read
through a pipe (`cat FILE | nelfp ...`), which writes out at every pause of
the input. Each thread count's output is first checked to be the one-thread
output, byte for byte.

    bench/nelfp_threads.py [--quick] [BUILD_DIR]

Needs a build of nelfp (cmake --build --preset default).
"""
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def digest(command):
    run = subprocess.run(command, shell=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    return hashlib.sha256(run.stdout).hexdigest()


def command_line(script):
    """--quick and the build directory, as the nelfp scripts take them: the
    run's size and the nelfp built there."""
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = args[0] if args else "build/default"
    nelfp = os.path.abspath(os.path.join(build, "src", "nelfp"))
    if not os.access(nelfp, os.X_OK):
        sys.exit(f"{script}: {nelfp}: not built (cmake --build --preset default)")
    return quick, nelfp


def main():
    quick, nelfp = command_line("nelfp_threads.py")
    size = 3 * (700_000 if quick else 66_666_666)
    rounds = 1 if quick else 7
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    print(f"{size / 1e6:.0f} MB of random packed records, {os.cpu_count()} processors, "
          f"load {load:.1f}, medians of {rounds} alternating rounds")
    with tempfile.TemporaryDirectory() as folder:
        records = os.path.join(folder, "records.bin")
        text = os.path.join(folder, "records.txt")
        with open(records, "wb") as f:
            f.write(os.urandom(size))
        subprocess.run(f"{nelfp} decode -j1 --binary {records} > {text}", shell=True, check=False)
        one = digest(f"cat {text}")
        runs = {f"-j{n}": f"{nelfp} decode -j{n} --binary {records}" for n in (1, 2, 4, 8)}
        runs["default"] = f"{nelfp} decode --binary {records}"
        for name, command in runs.items():
            if digest(command) != one:
                sys.exit(f"nelfp_threads.py: nelfp {name} writes other bytes than one thread")
        piped = {
            "cat TEXT | wc -c": f"cat {text} | wc -c",
            "nelfp FILE | wc -c": f"{nelfp} decode --binary {records} | wc -c",
            "cat FILE | nelfp": f"cat {records} | {nelfp} decode --binary",
        }
        times = {name: [] for name in [*runs, *piped]}
        for _ in range(rounds):
            for name, command in [*runs.items(), *piped.items()]:
                times[name].append(timed(command))
        median = {name: statistics.median(values) for name, values in times.items()}
        base = median["-j1"]
        print("threads   time      MB/s of input  speed-up on one thread")
        for name in runs:
            print(f"{name:8} {median[name]:6.3f} s  {size / median[name] / 1e6:8.0f}       {base / median[name]:5.2f}")
        print(f"nelfp FILE | wc -c: {median['nelfp FILE | wc -c']:.3f} s, cat TEXT | wc -c: "
              f"{median['cat TEXT | wc -c']:.3f} s ({median['nelfp FILE | wc -c'] / median['cat TEXT | wc -c']:.2f} "
              f"times, wanted 1.25 at most)")
        print(f"cat FILE | nelfp decode --binary: {median['cat FILE | nelfp']:.3f} s, against the file itself "
              f"{median['default']:.3f} s")
        if not quick:
            if base / median["default"] < 3:
                print("nelfp_threads.py: the default threads are not 3 times as fast as one", file=sys.stderr)
            if median["nelfp FILE | wc -c"] > 1.25 * median["cat TEXT | wc -c"]:
                print("nelfp_threads.py: nelfp through a pipe is slower than 1.25 times cat", file=sys.stderr)


if __name__ == "__main__":
    main()
