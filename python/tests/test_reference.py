"""The module against references of its own: nelfp's exact digits, and exact
rational arithmetic for encoding decimal strings."""
import os
import subprocess
from fractions import Fraction

import numpy as np
import pytest

import neldec


@pytest.mark.parametrize("order, skip, stride", [("chl", 0, 3), ("lhc", 5, 7), ("hcl", 2, 4)])
def test_decode_agrees_with_nelfp_exact_digits(order, skip, stride):
    nelfp = os.environ.get("NELDEC_NELFP")
    if not nelfp or not os.access(nelfp, os.X_OK):
        pytest.skip("NELDEC_NELFP does not name a built nelfp (CTest sets it when the programs are built)")
    data = np.random.default_rng(16).integers(0, 256, size=skip + 5000 * stride, dtype=np.uint8).tobytes()
    run = subprocess.run([nelfp, "decode", "--binary", "--format=exact", f"--order={order}", f"--skip={skip}",
                          f"--stride={stride}"], input=data, capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    values, valid = neldec.decode(data, order, skip=skip, stride=stride)
    ours = np.where(valid, neldec.texts(values, "exact"), "invalid")
    assert run.stdout.decode().splitlines() == ours.tolist()


def round_to_float32(x):
    """x rounded to the nearest float32, ties to even, exactly; x is normal
    or zero, as every decodable value is."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    exponent = x.numerator.bit_length() - x.denominator.bit_length() - 24
    while x / Fraction(2) ** exponent >= 2**24:
        exponent += 1
    while x / Fraction(2) ** exponent < 2**23:
        exponent -= 1
    scaled = x / Fraction(2) ** exponent
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * whole * Fraction(2) ** exponent


def decodable_values():
    """Every decodable value, sorted, as float32, computed here: m * 2^e and
    m * 10^e for e >= 0 are exact doubles, rounded once to float32; m / 10^k
    is a correctly rounded double, which rounds to the right float32 unless
    it lies on a float32 midpoint, and those few are rounded exactly."""
    m = np.arange(65536, dtype=np.float64)
    parts = []
    for e in range(-16, 16):
        parts.append((m * 2.0**e).astype(np.float32))
        if e >= 0:
            parts.append((m * 10.0**e).astype(np.float32))
        else:
            quotient = m / 10.0 ** -e
            rounded = quotient.astype(np.float32)
            up = np.nextafter(rounded, np.float32(np.inf))
            down = np.nextafter(rounded, np.float32(-np.inf))
            doubtful = (quotient == (rounded.astype(np.float64) + up) / 2) | (
                quotient == (rounded.astype(np.float64) + down) / 2)
            for i in np.flatnonzero(doubtful):
                rounded[i] = np.float32(float(round_to_float32(Fraction(int(i), 10 ** -e))))
            parts.append(rounded)
    # A signed mantissa -k rounds to the negative of k's value: the
    # negatives are those of mantissas 1 to 32768.
    negatives = [-part[1:32769] for part in parts]
    return np.unique(np.concatenate(parts + negatives))


@pytest.fixture(scope="module")
def values():
    return decodable_values()


def reference(x, rounding, values):
    """What encoding the exact number x under rounding gives: the float32
    value, or None for out of range."""
    i = int(np.searchsorted(values, np.float32(float(min(max(x, -10**38), 10**38)))))
    near = [Fraction(float(v)) for v in values[max(0, i - 3): i + 3]]
    below = [v for v in near if v <= x]
    above = [v for v in near if v >= x]
    low = max(below) if below else None
    high = min(above) if above else None
    if rounding == "down":
        return low
    if rounding == "up":
        return high
    if rounding == "toward_zero":
        return low if x >= 0 else high
    if low is None or high is None:
        # Past an end: nearest fails beyond half the gap to the inner neighbour.
        end = high if low is None else low
        inner = Fraction(float(values[1] if low is None else values[-2]))
        return end if abs(x - end) <= abs(end - inner) / 2 else None
    if x - low != high - x:
        return low if x - low < high - x else high
    return low if abs(low) < abs(high) else high


def decimal_text(x):
    """The exact decimal text of a fraction whose denominator is 2^k 5^j."""
    sign = "-" if x < 0 else ""
    x = abs(x)
    places = 0
    while (x * 10**places).denominator != 1:
        places += 1
    digits = str((x * 10**places).numerator).rjust(places + 1, "0")
    return sign + (digits[:-places] + "." + digits[-places:] if places else digits)


def sample_texts(values):
    rng = np.random.default_rng(20)
    texts = []
    for _ in range(600):
        digits = "".join(rng.choice(list("0123456789"), size=rng.integers(1, 25)))
        texts.append(f"{rng.choice(['', '-', '+'])}{digits[:1]}.{digits[1:]}e{rng.integers(-24, 22)}")
    # Exact midpoints between neighbours, and texts a hair either side.
    for i in rng.integers(1, values.size - 1, size=200):
        middle = (Fraction(float(values[i])) + Fraction(float(values[i + 1]))) / 2
        texts.append(decimal_text(middle))
        hair = Fraction(1, 10**60)
        texts += [decimal_text(middle + hair), decimal_text(middle - hair)]
    texts += ["0", "-0", ".5", "5.", "1e-99", "65535e15", "65536e15", "-32768e15", "-32769e15", "7e300"]
    return texts


@pytest.mark.parametrize("rounding", neldec.ROUNDINGS)
def test_encode_decimal_strings_against_exact_rationals(rounding, values):
    texts = sample_texts(values)
    _, encoded, statuses = neldec.encode(texts, rounding)
    for text, value, status in zip(texts, encoded, statuses):
        expected = reference(Fraction(text), rounding, values)
        if expected is None:
            assert status == neldec.OUT_OF_RANGE, text
        else:
            assert status == neldec.OK and Fraction(float(value)) == expected, text


def rational_samples(values):
    """Fractions on and beside the points where the rounding turns: ties,
    numbers a hair either side (beyond any count of decimal places a text
    would carry, and with no end to their decimals), values themselves,
    both ends of the range, and numbers with no short decimal at all."""
    rng = np.random.default_rng(29)
    samples = [Fraction(2**80 + 2**64 + 1, 2**80), Fraction(1, 3), Fraction(-2, 3), Fraction(0), Fraction(10**400, 7)]
    for i in rng.integers(1, values.size - 2, size=150):
        low, high = Fraction(float(values[i])), Fraction(float(values[i + 1]))
        middle = (low + high) / 2
        samples += [middle, low, middle + Fraction(1, 3 * 10**100), middle - Fraction(1, 7 * 10**90),
                    middle + Fraction(1, 2**200), low - Fraction(1, 3 * 2**150)]
    smallest = Fraction(float(values[values > 0][0]))
    largest, inner = Fraction(float(values[-1])), Fraction(float(values[-2]))
    past = largest + (largest - inner) / 2
    for edge in (smallest / 2, smallest, past):
        samples += [edge, edge + Fraction(1, 3 * 10**120), edge - Fraction(1, 3 * 10**120)]
    samples += [-x for x in samples]
    samples += [Fraction(int(p), int(q)) for p, q in rng.integers(1, 10**9, size=(100, 2))]
    return samples


def assert_encoded_as_reference(numbers, exact_values, rounding, values):
    encodings, encoded, statuses = neldec.encode(numbers, rounding)
    for number, x, encoding, value, status in zip(numbers, exact_values, encodings, encoded, statuses):
        expected = reference(x, rounding, values)
        if expected is None:
            assert status == neldec.OUT_OF_RANGE, x
            with pytest.raises(ValueError, match="out of range"):
                neldec.encode_value(number, rounding)
        else:
            assert status == neldec.OK and Fraction(float(value)) == expected, x
            assert neldec.encode_value(number, rounding) == tuple(encoding), x


@pytest.mark.parametrize("rounding", neldec.ROUNDINGS)
def test_encode_fractions_against_exact_rationals(rounding, values):
    samples = rational_samples(values)
    assert_encoded_as_reference(samples, samples, rounding, values)


@pytest.mark.skipif(np.finfo(np.longdouble).nmant <= np.finfo(np.float64).nmant,
                    reason="numpy.longdouble is a double here")
@pytest.mark.parametrize("rounding", neldec.ROUNDINGS)
def test_encode_long_doubles_against_exact_rationals(rounding, values):
    # Each sample as the nearest long double, which is not a double where
    # it lies a hair beside a tie.
    samples = [s for s in rational_samples(values) if abs(s) < 10**30]
    longs = np.array([np.longdouble(s.numerator) / np.longdouble(s.denominator) for s in samples])
    exact = [Fraction(*x.as_integer_ratio()) for x in longs]
    assert sum(x != Fraction(float(x)) for x in exact) > 100
    assert_encoded_as_reference(list(longs), exact, rounding, values)
    np.testing.assert_array_equal(neldec.encode(longs, rounding)[0], neldec.encode(list(longs), rounding)[0])
