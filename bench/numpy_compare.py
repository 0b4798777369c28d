#!/usr/bin/env python3
"""Times the block decoder against the numpy code a user would write instead,
side by side in one run, on the same 1M random records held in memory.

    bench/numpy_compare.py [--quick] [BUILD_DIR]

Needs numpy (Debian: python3-numpy, then run it with /usr/bin/python3) and a
build of the benchmarks (cmake --build --preset default). Prints each one's
time per record and their ratio.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

# This machine sets OpenBLAS variables that only slow numpy down; they must
# go before numpy loads.
for variable in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
    os.environ.pop(variable, None)
import numpy as np  # noqa: E402

RECORDS = 1_000_000


def decode_with_numpy(data):
    """Masks for the fields, np.power for the scale, then float32."""
    r = np.frombuffer(data, dtype=np.uint8).reshape(-1, 3)
    control = r[:, 0].astype(np.int32)
    word = (r[:, 1].astype(np.int32) << 8) | r[:, 2]
    negative = ((control & 0x80) != 0) & (word >= 0x8000)
    mantissa = np.where(negative, word - 0x10000, word)
    base = np.where((control & 0x20) != 0, 10.0, 2.0)
    exponent = control & 0x1F
    exponent = np.where((exponent & 0x10) != 0, exponent - 32, exponent)
    value = (mantissa * np.power(base, exponent)).astype(np.float32)
    valid = (control & 0x40) != 0
    return valid, np.where(valid, value, np.float32(0))


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = args[0] if args else "build/default"
    benchmarks = os.path.join(build, "bench", "neldec_benchmarks")
    if not os.access(benchmarks, os.X_OK):
        sys.exit(f"numpy_compare.py: {benchmarks}: not built (cmake --build --preset default)")

    data = np.random.default_rng(1).integers(0, 256, size=3 * RECORDS, dtype=np.uint8).tobytes()
    rounds = 2 if quick else 20
    numpy_seconds = []
    for _ in range(rounds):
        start = time.perf_counter()
        decode_with_numpy(data)
        numpy_seconds.append(time.perf_counter() - start)

    with tempfile.NamedTemporaryFile(suffix=".records") as records:
        records.write(data)
        records.flush()
        environment = dict(os.environ, NELDEC_BENCH_RECORDS=records.name)
        run = subprocess.run(
            [benchmarks, "--benchmark_filter=^decode_block/1000000$", "--benchmark_format=json",
             f"--benchmark_min_time={0.01 if quick else 0.5}", f"--benchmark_repetitions={1 if quick else 5}"],
            env=environment, check=True, capture_output=True, text=True)
    results = [b for b in json.loads(run.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    neldec_ns = min(b["real_time"] for b in results) * 1e3 / RECORDS  # real_time is in microseconds
    numpy_ns = min(numpy_seconds) * 1e9 / RECORDS
    print(f"numpy {np.__version__}: {numpy_ns:.2f} ns a record (best of {rounds})")
    print(f"decode_three_byte_values: {neldec_ns:.3f} ns a record (best of {len(results)})")
    print(f"ratio: {numpy_ns / neldec_ns:.1f} times faster than numpy")


if __name__ == "__main__":
    main()
