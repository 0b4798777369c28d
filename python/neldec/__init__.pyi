# Signatures of the neldec package, for editors and type checkers.
import os
from decimal import Decimal
from fractions import Fraction
from typing import Literal, NamedTuple, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str
ROUNDINGS: tuple[str, ...]
BYTE_ORDERS: tuple[str, ...]
TEXT_FORMATS: tuple[str, ...]
STATUS_NAMES: tuple[str, ...]
OK: int
NOT_A_NUMBER: int
OUT_OF_RANGE: int

Rounding = Literal["nearest", "down", "up", "toward_zero"]
ByteOrder = Literal["chl", "clh", "hlc", "lhc", "hcl", "lch"]
TextFormat = Literal["fixed", "shortest", "exact"]
Buffer = Union[bytes, bytearray, memoryview, npt.NDArray[np.uint8]]
ThreeBytes = Union[str, bytes, bytearray, memoryview, tuple[int, int, int], "Encoding"]
Number = Union[int, float, Fraction, Decimal, np.number]

class Encoding(NamedTuple):
    control: int
    high: int
    low: int
    def hex(self, sep: str = " ") -> str: ...

def decode(
    data: Buffer,
    order: ByteOrder = "chl",
    *,
    skip: int = 0,
    stride: int = 3,
    count: int | None = None,
    invalid: Literal["nan", "zero", "mask"] = "nan",
    threads: int = 0,
) -> tuple[npt.NDArray[np.float32] | np.ma.MaskedArray, npt.NDArray[np.bool_]]: ...
def decode_value(control: int | ThreeBytes, high: int | None = None, low: int | None = None) -> float | None: ...
def encode(
    numbers: npt.ArrayLike | Sequence[str] | Sequence[Number], rounding: Rounding = "nearest", *, threads: int = 0
) -> tuple[npt.NDArray[np.uint8], npt.NDArray[np.float32], npt.NDArray[np.uint8]]: ...
def encode_value(number: str | Number, rounding: Rounding = "nearest") -> Encoding: ...
def canonical_encoding(value: float) -> Encoding | None: ...
def encodings_of(value: float) -> list[Encoding]: ...
def text(value: float, format: TextFormat = "shortest") -> str: ...
def texts(values: npt.ArrayLike, format: TextFormat = "shortest") -> npt.NDArray[np.str_] | np.ma.MaskedArray: ...
def explain(control: int | ThreeBytes, high: int | None = None, low: int | None = None) -> dict[str, object]: ...
def decode_dask(
    path: str | os.PathLike[str],
    order: ByteOrder = "chl",
    *,
    skip: int = 0,
    stride: int = 3,
    count: int | None = None,
    invalid: Literal["nan", "zero"] = "nan",
    block_records: int = ...,
) -> tuple[object, object]: ...
