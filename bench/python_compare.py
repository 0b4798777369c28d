#!/usr/bin/env python3
"""Times the Python module against the numpy code a user would write instead,
side by side in one run, from Python, call overhead included:

- decode: 1M random records, neldec.decode against bench/numpy_compare.py's
  numpy decoder;
- encode: 1M random doubles under nearest, neldec.encode against
  bench/numpy_encode_compare.py's numpy encoder, which tries every base and
  exponent with np.rint and keeps the closest;

both on one thread (threads=1), as numpy runs; then the scaling of
neldec.decode (64M random records) and neldec.encode (16M doubles, and 1M
decimal strings) on 1, 2, 4 and 8 threads, each as a ratio to one thread in
the same run.

    taskset -c 4-11 bench/python_compare.py [--quick] [BUILD_DIR]

Needs a build of the module (cmake --workflow --preset python, BUILD_DIR
build/python by default) and Debian's python3-numpy; run it with
/usr/bin/python3, on as many cores as the most threads measured. Prints
each one's time per value and their ratio.
"""
import os
import sys
import time

# This machine sets OpenBLAS variables that only slow numpy down; they must
# go before numpy loads.
for variable in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
    os.environ.pop(variable, None)
import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from numpy_compare import decode_with_numpy  # noqa: E402
from numpy_encode_compare import encode_with_numpy  # noqa: E402

COUNT = 1_000_000
SCALING_THREADS = (1, 2, 4, 8)


def best_of(rounds, call):
    seconds = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        seconds.append(time.perf_counter() - start)
    return min(seconds)


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = args[0] if args else "build/python"
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        import neldec
    except ImportError as error:
        sys.exit(f"python_compare.py: {build}: no neldec module ({error}): cmake --workflow --preset python")

    rng = np.random.default_rng(1)
    records = rng.integers(0, 256, size=3 * COUNT, dtype=np.uint8).tobytes()
    # numpy_encode_compare.py's doubles: a random sign, magnitudes spread
    # evenly in the logarithm from 1e-18 to 1e21.
    numbers = np.power(10.0, rng.uniform(-18, 21, COUNT)) * np.where(rng.integers(0, 2, COUNT) == 1, -1.0, 1.0)
    rounds = 2 if quick else 20
    # The numpy encoder takes seconds on 1M; --quick gives it a hundredth.
    numpy_numbers = numbers[: COUNT // 100] if quick else numbers

    numpy_decode = best_of(rounds, lambda: decode_with_numpy(records)) / COUNT
    neldec_decode = best_of(rounds, lambda: neldec.decode(records, threads=1)) / COUNT
    neldec_decode_zero = best_of(rounds, lambda: neldec.decode(records, invalid="zero", threads=1)) / COUNT
    numpy_encode = best_of(2 if quick else 3, lambda: encode_with_numpy(numpy_numbers)) / numpy_numbers.size
    neldec_encode = best_of(rounds, lambda: neldec.encode(numbers, threads=1)) / COUNT

    # The same answers where numpy's is right (it is not exact).
    encodings, values, statuses = neldec.encode(numpy_numbers)
    theirs = encode_with_numpy(numpy_numbers)[2]
    ok = statuses == neldec.OK
    agree = np.mean(theirs[ok] == values[ok]) * 100

    print(f"numpy {np.__version__}, neldec {neldec.__version__}, {COUNT:,} values, best of {rounds}")
    print(f"decode  numpy {numpy_decode * 1e9:8.2f} ns  neldec.decode {neldec_decode * 1e9:6.2f} ns"
          f" (invalid='zero' {neldec_decode_zero * 1e9:.2f} ns)  ratio {numpy_decode / neldec_decode:6.1f}")
    print(f"encode  numpy {numpy_encode * 1e9:8.0f} ns  neldec.encode {neldec_encode * 1e9:6.2f} ns"
          f"  ratio {numpy_encode / neldec_encode:6.1f}  (numpy's value is the nearest for {agree:.2f}% of those in range)")
    scaling(neldec, rng, quick)


def scaling(neldec, rng, quick):
    """Time per value on each count of threads, and one thread's time over it."""
    big = (4 if quick else 64) * COUNT
    records = rng.integers(0, 256, size=3 * big, dtype=np.uint8)
    doubles = np.power(10.0, rng.uniform(-18, 21, big // 4)) * np.where(rng.integers(0, 2, big // 4) == 1, -1.0, 1.0)
    texts = [repr(x) for x in doubles[:COUNT]]
    calls = [
        (f"decode {big // COUNT}M records", big, lambda t: neldec.decode(records, threads=t)),
        (f"encode {big // 4 // COUNT}M doubles", big // 4, lambda t: neldec.encode(doubles, threads=t)),
        ("encode 1M decimal strings", COUNT, lambda t: neldec.encode(texts, threads=t)),
    ]
    rounds = 2 if quick else 5
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    print(f"threads (on {cores} cores, best of {rounds}): ns a value, and one thread's time over it")
    print(f"{'':28}" + "".join(f"{t:>16}" for t in SCALING_THREADS))
    for name, n, call in calls:
        one = None
        row = f"{name:28}"
        for threads in SCALING_THREADS:
            seconds = best_of(rounds, lambda: call(threads))
            one = one or seconds
            row += f"{seconds / n * 1e9:9.3f} {one / seconds:5.2f}x"
        print(row)


if __name__ == "__main__":
    main()
