"""The record policy's table (tests/record_policy_cases.txt), through the
module and through nelfp: the same layouts give the same records and the
same problems, and the same names are taken."""
import os
import pathlib
import subprocess

import pytest

import neldec

TABLE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "record_policy_cases.txt"
if not TABLE.exists():
    pytest.skip("the record policy's table is in the source tree, beside nelfp's tests", allow_module_level=True)


def rows(kind):
    for line in TABLE.read_text().splitlines():
        if line.startswith(kind + " |"):
            yield [field.strip() for field in line.split("|")[1:]]


LAYOUTS = list(rows("layout"))
NAMES = list(rows("names"))


def nelfp(*args, data=b""):
    program = os.environ.get("NELDEC_NELFP")
    if not program or not os.access(program, os.X_OK):
        pytest.skip("NELDEC_NELFP does not name a built nelfp (CTest sets it when the programs are built)")
    return subprocess.run([program, *args], input=data, capture_output=True, check=False)


@pytest.mark.parametrize("data, order, skip, stride, count, records, problem", LAYOUTS)
def test_the_module_follows_the_policy(data, order, skip, stride, count, records, problem):
    arguments = {"skip": int(skip), "stride": int(stride), "count": None if count == "-" else int(count)}
    if problem:
        with pytest.raises(ValueError) as raised:
            neldec.decode(bytes.fromhex(data), order, **arguments)
        assert problem == "refused" or str(raised.value) == problem
    else:
        values, _ = neldec.decode(bytes.fromhex(data), order, **arguments)
        assert values.size == int(records)


@pytest.mark.parametrize("data, order, skip, stride, count, records, problem", LAYOUTS)
def test_nelfp_follows_the_policy(data, order, skip, stride, count, records, problem):
    options = [f"--order={order}", f"--skip={skip}", f"--stride={stride}"]
    options += [] if count == "-" else [f"--count={count}"]
    run = nelfp("decode", "--binary", "--csv", *options, data=bytes.fromhex(data))
    if problem == "refused":
        assert (run.stdout, run.returncode) == (b"", 2)
        return
    assert len(run.stdout.splitlines()) - 1 == int(records)
    assert run.stderr.decode() == (f"nelfp: -: {problem}\n" if problem else "")
    assert (run.returncode == 2) == bool(problem)


@pytest.mark.parametrize("kind, taken, refused", NAMES)
def test_the_same_names_are_taken(kind, taken, refused):
    calls = {
        "rounding": (lambda name: neldec.encode_value(1, name),
                     lambda name: nelfp("encode", f"--round={name}", "1")),
        "format": (lambda name: neldec.text(1.0, name),
                   lambda name: nelfp("decode", f"--format={name}", data=b"40 00 01\n")),
        "order": (lambda name: neldec.decode(b"\x40\x00\x01", name),
                  lambda name: nelfp("decode", "--binary", f"--order={name}", data=b"\x40\x00\x01")),
    }
    module, program = calls[kind]
    for name in taken.split():
        module(name)
    for name in refused.split():
        with pytest.raises(ValueError):
            module(name)
    for name in taken.split():
        assert program(name).returncode in (0, 1), name  # 1: an invalid record, read
    for name in refused.split():
        assert program(name).returncode == 2, name
