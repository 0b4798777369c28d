#!/usr/bin/env python3
"""Times each block kernel against the memory floor, and the encoder in
each rounding mode, with the benchmark binaries' cases interleaved at
random in one run and repeated, so that a busy machine's drift falls on
every case alike.

    bench/kernel_compare.py [--quick] [BUILD_DIR]

Decoding: 100M records through each kernel this machine runs, in both
output forms, random records and a logger's, against memcpy + memset of the
same bytes (move_same_bytes). Encoding: 1M random doubles through each
encoder kernel, one encode() call at a time and one C API call at a time,
in each mode. Needs a build
of the benchmarks (cmake --build --preset default; BUILD_DIR build/default
by default). Prints the median time of each case, its ratio to the floor,
the machine's load before and after, and the date.
"""
import json
import os
import platform
import statistics
import subprocess
import sys
import time


def run(binary, pattern, repetitions, min_time):
    out = subprocess.run(
        [binary, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
         f"--benchmark_min_time={min_time}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            times.setdefault(b["run_name"], []).append(b["per_value"] * 1e9)
    return {name: statistics.median(values) for name, values in times.items()}


def processor():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor()


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = args[0] if args else "build/default"
    decoding = os.path.join(build, "bench", "neldec_benchmarks")
    encoding = os.path.join(build, "bench", "neldec_encoding_benchmarks")
    for binary in (decoding, encoding):
        if not os.access(binary, os.X_OK):
            sys.exit(f"kernel_compare.py: no {binary}: cmake --build --preset default")
    repetitions = 2 if quick else 15
    min_time = 0.01 if quick else 0.5
    size = "1000000" if quick else "100000000"
    load_before = os.getloadavg()
    decode = run(decoding, f"(decode_.*block.*|move_same_bytes.*)/{size}(/|$)", repetitions, min_time)
    encode = run(encoding, "encode_(block<double>|one_by_one)", repetitions, min_time)
    load_after = os.getloadavg()

    print(f"{time.strftime('%Y-%m-%d')}, {processor()}, {os.cpu_count()} CPUs, "
          f"load {load_before[0]:.1f} before and {load_after[0]:.1f} after; "
          f"medians of {repetitions} interleaved repetitions")
    print(f"\ndecoding {int(size):,} records, ns a record (ratio to the floor)")
    floors = {"results": decode[f"move_same_bytes/{size}/iterations:5" if not quick else f"move_same_bytes/{size}"],
              "arrays": decode[f"move_same_bytes_arrays/{size}/iterations:5" if not quick
                               else f"move_same_bytes_arrays/{size}"]}
    print(f"  floor: DecodeResults {floors['results']:.3f}, arrays {floors['arrays']:.3f}")
    for case in ("decode_block", "decode_block_arrays", "decode_sensor_block", "decode_sensor_block_arrays"):
        form = "arrays" if case.endswith("arrays") else "results"
        cells = []
        for name, seconds in sorted(decode.items()):
            parts = name.split("/")
            if parts[0] == case:
                kernel = parts[1] if not parts[1].isdigit() else "chosen"
                cells.append(f"{kernel} {seconds:.3f} ({seconds / floors[form]:.2f})")
        print(f"  {case:28} " + "  ".join(cells))
    print("\nencoding 1M random doubles, ns a value: nearest, down, up, toward_zero")
    rows = {}
    for name, seconds in encode.items():
        parts = name.split("/")
        if parts[0] == "encode_one_by_one":
            kernel = "encode() one at a time"
        elif parts[0] == "encode_one_by_one_c":
            kernel = "neldec_encode_double()"
        else:
            kernel = "encode_values, " + (parts[1] if not parts[1].startswith("rounding:") else "chosen")
        mode = int([p for p in parts if p.startswith("rounding:")][0].split(":")[1])
        rows.setdefault(kernel, {})[mode] = seconds
    for kernel, modes in sorted(rows.items()):
        print(f"  {kernel:28} " + "  ".join(f"{modes[m]:6.2f}" for m in sorted(modes)))


if __name__ == "__main__":
    main()
