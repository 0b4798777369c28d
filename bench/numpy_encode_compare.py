#!/usr/bin/env python3
"""Times the block encoder against the numpy code a user would write instead,
side by side in one run, on the same 1M random doubles held in memory.

    bench/numpy_encode_compare.py [--quick] [BUILD_DIR]

The numpy code tries every base and exponent with np.rint and keeps the
closest result, as the format's 64 scales invite; it is not even exact
(rint rounds halfway cases to even, and the closest is judged in doubles).
Needs numpy (Debian: python3-numpy, then run it with /usr/bin/python3) and a
build of the benchmarks (cmake --build --preset default). Prints each one's
time per value and their ratio.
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

VALUES = 1_000_000


def encode_with_numpy(x):
    """Every base and exponent, np.rint for the mantissa, the closest kept."""
    best_error = np.full(x.shape, np.inf)
    best_value = np.zeros(x.shape, dtype=np.float32)
    best_control = np.zeros(x.shape, dtype=np.uint8)
    best_mantissa = np.zeros(x.shape, dtype=np.int32)
    for decimal in (False, True):
        for exponent in range(-16, 16):
            scale = (10.0 if decimal else 2.0) ** exponent
            mantissa = np.clip(np.rint(x / scale), -32768, 65535)
            value = (mantissa * scale).astype(np.float32)
            error = np.abs(value.astype(np.float64) - x)
            better = error < best_error
            best_error = np.where(better, error, best_error)
            best_value = np.where(better, value, best_value)
            control = 0x40 | (0x20 if decimal else 0) | (exponent & 0x1F) | np.where(mantissa < 0, 0x80, 0)
            best_control = np.where(better, control, best_control).astype(np.uint8)
            best_mantissa = np.where(better, mantissa, best_mantissa).astype(np.int32)
    return best_control, best_mantissa, best_value


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = args[0] if args else "build/default"
    benchmarks = os.path.join(build, "bench", "neldec_encoding_benchmarks")
    if not os.access(benchmarks, os.X_OK):
        sys.exit(f"numpy_encode_compare.py: {benchmarks}: not built (cmake --build --preset default)")

    # The benchmark's own distribution: a random sign, magnitudes spread
    # evenly in the logarithm from 1e-18 to 1e21.
    rng = np.random.default_rng(1)
    x = np.power(10.0, rng.uniform(-18, 21, VALUES)) * np.where(rng.integers(0, 2, VALUES) == 1, -1.0, 1.0)
    sample = x[:20_000] if quick else x
    rounds = 1 if quick else 3
    numpy_seconds = []
    for _ in range(rounds):
        start = time.perf_counter()
        encode_with_numpy(sample)
        numpy_seconds.append(time.perf_counter() - start)

    with tempfile.NamedTemporaryFile(suffix=".doubles") as doubles:
        doubles.write(x.astype("<f8").tobytes())
        doubles.flush()
        environment = dict(os.environ, NELDEC_BENCH_DOUBLES=doubles.name)
        run = subprocess.run(
            [benchmarks, "--benchmark_filter=^encode_block<double>/rounding:0/values:1000000$",
             "--benchmark_format=json", f"--benchmark_min_time={0.01 if quick else 0.5}",
             f"--benchmark_repetitions={1 if quick else 5}"],
            env=environment, check=True, capture_output=True, text=True)
    results = [b for b in json.loads(run.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    neldec_ns = min(b["real_time"] for b in results) * 1e6 / VALUES  # real_time is in milliseconds
    numpy_ns = min(numpy_seconds) * 1e9 / len(sample)

    print(f"numpy {np.__version__}: {numpy_ns:.0f} ns a value (best of {rounds}, {len(sample)} values)")
    print(f"encode_values, nearest: {neldec_ns:.1f} ns a value (best of {len(results)}, {VALUES} values)")
    print(f"ratio: {numpy_ns / neldec_ns:.0f} times faster than numpy")
    # The clipped mantissa gives a value however far out a number lies.
    beyond = np.count_nonzero(np.abs(sample) > 6.55355e19)
    print(f"numpy also gives a value for the {beyond} numbers beyond the range")


if __name__ == "__main__":
    main()
