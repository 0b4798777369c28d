"""decode and encode split between threads give what one thread gives,
wherever the parts meet. NELDEC_PYTHON_BLOCK_RECORDS makes the parts a few
records long, so that small arrays are split too."""
import decimal
import os
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest

import neldec

THREADS = [2, 3, 8, 0]


@pytest.fixture(params=["3", "7", "64"])
def block(request, monkeypatch):
    monkeypatch.setenv("NELDEC_PYTHON_BLOCK_RECORDS", request.param)
    return int(request.param)


def same(a, b):
    """Equal arrays, NaNs and the sign of zero included."""
    a, b = np.asarray(a), np.asarray(b)
    if a.dtype.kind == "f":
        a, b = a.view(np.uint32 if a.itemsize == 4 else np.uint64), b.view(a.view(np.uint32).dtype if a.itemsize == 4
                                                                           else np.uint64)
    return a.dtype == b.dtype and a.shape == b.shape and (a == b).all()


def block_edges(n, block):
    """The first and the last index of every block, where the parts meet,
    and the last of all."""
    return np.unique(np.concatenate([np.arange(0, n, block), np.arange(block - 1, n, block), [n - 1]]))


def records_with_invalid_edges(n, block, order, stride, skip, seed):
    """Random records, those at the blocks' edges invalid (valid bit clear)."""
    rng = np.random.default_rng(seed)
    data = rng.integers(0, 256, size=skip + n * stride, dtype=np.uint8)
    data[skip + order.index("c") + block_edges(n, block) * stride] &= 0xBF
    return data


@pytest.mark.parametrize("order, skip, stride, count, invalid", [
    ("chl", 0, 3, None, "nan"), ("lhc", 5, 7, None, "zero"), ("hcl", 2, 4, 150, "mask"), ("chl", 0, 3, 1, "nan")])
def test_decode_on_threads_is_decode_on_one(block, order, skip, stride, count, invalid):
    n = 517
    data = records_with_invalid_edges(n, block, order, stride, skip, seed=block)
    one = neldec.decode(data, order, skip=skip, stride=stride, count=count, invalid=invalid, threads=1)
    assert not one[1][0] and (count == 1 or one[1].any())
    for threads in THREADS:
        got = neldec.decode(data, order, skip=skip, stride=stride, count=count, invalid=invalid, threads=threads)
        assert same(got[0], one[0]) and same(got[1], one[1]), threads
        if invalid == "mask":
            assert same(np.ma.getmaskarray(got[0]), np.ma.getmaskarray(one[0]))


def test_encode_on_threads_is_encode_on_one(block):
    rng = np.random.default_rng(31)
    doubles = np.power(10.0, rng.uniform(-20, 22, 601)) * rng.choice([-1.0, 1.0], 601)
    # Numbers that fail at the ends and at every block's edge.
    edges = block_edges(doubles.size, block)
    doubles[edges] = rng.choice([np.nan, np.inf, 1e30, -1e30], edges.size)
    texts = [repr(float(x)) for x in doubles]
    for i in edges:
        texts[i] = rng.choice(["x", "", "1e", "0,5"])
    mixed = [Fraction(int(p), int(q)) for p, q in rng.integers(1, 10**6, size=(300, 2))] + [
        decimal.Decimal("sNaN"), 2**70, 0.5, decimal.Decimal("1e-20")] * 10
    longs = doubles.astype(np.longdouble) / 3
    assert (neldec.encode(doubles, threads=1)[2][edges] != neldec.OK).all()
    for numbers in (doubles, doubles.astype(np.float32), texts, mixed, longs, np.arange(-300, 300) * 2**54):
        one = neldec.encode(numbers, "up", threads=1)
        for threads in THREADS:
            got = neldec.encode(numbers, "up", threads=threads)
            assert all(same(g, o) for g, o in zip(got, one)), (type(numbers), threads)


@pytest.mark.parametrize("threads, error, message", [
    (-1, ValueError, "threads must be at least 0, got -1"), (257, ValueError, "threads must be at most 256, got 257"),
    (1.0, TypeError, "threads must be an integer, got float")])
def test_threads_refused(threads, error, message):
    for call in (lambda: neldec.decode(b"\x40\x00\x01", threads=threads),
                 lambda: neldec.encode([1.0], threads=threads)):
        with pytest.raises(error, match=message):
            call()


def test_threads_that_cannot_start_leave_their_part_to_the_caller(tmp_path):
    # Room for the arrays but not for a thread's stack: every part is done
    # on the calling thread, with the same result and no abort.
    if "asan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("AddressSanitizer needs more address space than the limit leaves")
    script = tmp_path / "limited.py"
    script.write_text("""
import os, re, resource, threading
import numpy as np
import neldec
data = np.random.default_rng(3).integers(0, 256, size=3 * 100_000, dtype=np.uint8)
numbers = np.random.default_rng(4).uniform(-1e5, 1e5, 100_000)
one = neldec.decode(data, threads=1) + neldec.encode(numbers, threads=1)
size = int(re.search(r"VmSize:\\s+(\\d+)", open("/proc/self/status").read()).group(1)) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + (4 << 20), resource.RLIM_INFINITY))
try:
    threading.Thread(target=lambda: None).start()
    print("a thread started")
except RuntimeError:
    pass
got = neldec.decode(data, threads=8) + neldec.encode(numbers, threads=8)
print(all(np.array_equal(a, b, equal_nan=True) for a, b in zip(got, one)))
""")
    run = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, check=False,
                         env=dict(os.environ, NELDEC_PYTHON_BLOCK_RECORDS="1000"))
    assert (run.returncode, run.stdout, run.stderr) == (0, "True\n", "")
