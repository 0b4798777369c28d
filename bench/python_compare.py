#!/usr/bin/env python3
"""Times the Python module against the numpy code a user would write instead,
side by side in one run, from Python, call overhead included:

- decode: 1M random records, neldec.decode against bench/numpy_compare.py's
  numpy decoder;
- encode: 1M random doubles under nearest, neldec.encode against numpy trying
  every base and exponent with np.rint and keeping the closest.

    bench/python_compare.py [--quick] [BUILD_DIR]

Needs a build of the module (cmake --workflow --preset python, BUILD_DIR
build/python by default) and Debian's python3-numpy; run it with
/usr/bin/python3. Prints each one's time per value and their ratio.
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

COUNT = 1_000_000


def encode_with_numpy(numbers):
    """Every base and exponent: the mantissa np.rint gives, clipped to the
    signed or unsigned range, decoded back; the closest wins."""
    best_error = np.full(numbers.shape, np.inf)
    best = np.zeros((numbers.size, 3), dtype=np.uint8)
    negative = numbers < 0
    for decimal in (False, True):
        for exponent in range(-16, 16):
            scale = (10.0 if decimal else 2.0) ** exponent
            mantissa = np.rint(numbers / scale)
            mantissa = np.where(negative, np.clip(mantissa, -32768, 0), np.clip(mantissa, 0, 65535))
            value = (mantissa * scale).astype(np.float32)
            error = np.abs(value.astype(np.float64) - numbers)
            better = error < best_error
            best_error = np.where(better, error, best_error)
            control = 0x40 | (0x20 if decimal else 0) | (exponent & 0x1F)
            word = mantissa.astype(np.int64) & 0xFFFF
            best[better, 0] = np.where(negative[better], control | 0x80, control)
            best[better, 1] = word[better] >> 8
            best[better, 2] = word[better] & 0xFF
    return best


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
    # Doubles spread over the decodable range's magnitudes, either sign.
    numbers = rng.choice([-1.0, 1.0], COUNT) * 10.0 ** rng.uniform(-12, 18, COUNT)
    rounds = 2 if quick else 20
    # The numpy encoder takes seconds on 1M; a tenth of them is as telling.
    numpy_numbers = numbers[: COUNT // (100 if quick else 10)]

    numpy_decode = best_of(rounds, lambda: decode_with_numpy(records)) / COUNT
    neldec_decode = best_of(rounds, lambda: neldec.decode(records)) / COUNT
    neldec_decode_zero = best_of(rounds, lambda: neldec.decode(records, invalid="zero")) / COUNT
    numpy_encode = best_of(2 if quick else 3, lambda: encode_with_numpy(numpy_numbers)) / numpy_numbers.size
    neldec_encode = best_of(rounds, lambda: neldec.encode(numbers)) / COUNT

    # The same answers where numpy's is right (it is not exact).
    encodings, values, statuses = neldec.encode(numpy_numbers)
    theirs = neldec.decode(encode_with_numpy(numpy_numbers))[0]
    agree = np.mean(theirs == values) * 100

    print(f"numpy {np.__version__}, neldec {neldec.__version__}, {COUNT:,} values, best of {rounds}")
    print(f"decode  numpy {numpy_decode * 1e9:8.2f} ns  neldec.decode {neldec_decode * 1e9:6.2f} ns"
          f" (invalid='zero' {neldec_decode_zero * 1e9:.2f} ns)  ratio {numpy_decode / neldec_decode:6.1f}")
    print(f"encode  numpy {numpy_encode * 1e9:8.0f} ns  neldec.encode {neldec_encode * 1e9:6.2f} ns"
          f"  ratio {numpy_encode / neldec_encode:6.1f}  (numpy's value is the nearest for {agree:.2f}%)")


if __name__ == "__main__":
    main()
