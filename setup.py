"""Builds the Python package neldec with CMake, for pip and python3 -m build.

CMake configures this source tree with the Python module on and everything
else off, builds the module's target, and the package it assembles (the
extension, __init__.py, the .pyi stubs and py.typed) goes into the wheel
whole: the sources and the package's files are those CMake lists for the
python preset, and nothing here lists them again. The version is the one in
project() of CMakeLists.txt.

Needs cmake, a C++20 compiler, pybind11's CMake package and the Python
headers (Debian: cmake g++ pybind11-dev python3-dev). Set CMAKE_GENERATOR,
or CMAKE_BUILD_PARALLEL_LEVEL, as for any CMake build.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    cmake_lists = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"\bproject\(\s*neldec\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", cmake_lists)
    if match is None:
        raise RuntimeError("CMakeLists.txt has no project(neldec VERSION x.y.z)")
    return match.group(1)


class CMakePackage(build_ext):
    """Builds the package with CMake and copies what CMake assembled."""

    def build_extension(self, ext):
        if self.inplace:
            raise RuntimeError("neldec does not build in place (pip install -e): "
                               "use the python preset, cmake --workflow --preset python")
        # Under build/ at the presets' own depth, so that a compiler cache
        # with a base directory (ccache's CCACHE_BASEDIR, paths made relative
        # to the tree) finds what the python preset compiled.
        build = BUILD_BASE.parent / ("setuptools-" + Path(self.build_temp).name.removeprefix("temp."))
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DNELDEC_BUILD_PYTHON=ON",
            "-DNELDEC_BUILD_PROGRAMS=OFF",
            "-DNELDEC_BUILD_TESTS=OFF",
            "-DNELDEC_BUILD_BENCHMARKS=OFF",
            "-DNELDEC_INSTALL=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if not (build / "CMakeCache.txt").exists() and "CMAKE_GENERATOR" not in os.environ and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "neldec_python"], check=True)
        assembled = build / "python" / "neldec"
        package = Path(self.get_ext_fullpath(ext.name)).parent
        if package.exists():
            shutil.rmtree(package)
        shutil.copytree(assembled, package, ignore=shutil.ignore_patterns("__pycache__"))
        if not Path(self.get_ext_fullpath(ext.name)).exists():
            raise RuntimeError(f"CMake built no {Path(self.get_ext_fullpath(ext.name)).name} in {assembled}")


# setuptools' own files go under build/ too, beside the presets' trees.
BUILD_BASE = SOURCE / "build" / "setuptools"
BUILD_BASE.mkdir(parents=True, exist_ok=True)

setup(
    version=project_version(),
    # The package is the one CMake assembles, not one found in this tree.
    packages=[],
    py_modules=[],
    ext_modules=[Extension("neldec._neldec", sources=[])],
    cmdclass={"build_ext": CMakePackage},
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
)
