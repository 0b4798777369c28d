# The package as pip users get it, offline: a wheel built with
# python3 -m build, which must hold the extension, the package's Python
# files, its stubs and py.typed under the project's version; then
# pip install of the source tree into a fresh venv that sees Debian's
# packages, and the package's tests run against that install from outside
# the source tree.
#   cmake -DSOURCE=... -DWORK=... -DPYTHON=... -DVERSION=... [-DNELFP=...] -P pip_test.cmake
foreach(variable SOURCE WORK PYTHON VERSION)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${status}): ${command}")
    endif()
endfunction()

# No index is asked: a build that needs the network fails here.
set(ENV{PIP_NO_INDEX} 1)
set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
set(ENV{PYTHONDONTWRITEBYTECODE} 1)
unset(ENV{PYTHONPATH})
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# From WORK, so that the source tree's build/ does not stand for the
# build package.
run("${PYTHON}" -m build --wheel --no-isolation --outdir "${WORK}/dist" "${SOURCE}")
file(GLOB wheels "${WORK}/dist/*.whl")
list(LENGTH wheels count)
if(NOT count EQUAL 1 OR NOT wheels MATCHES "/neldec-${VERSION}-[^/]*\\.whl$")
    message(FATAL_ERROR "expected one wheel neldec-${VERSION}-*.whl, got: ${wheels}")
endif()
run("${PYTHON}" -c [[
import sys, sysconfig, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
wanted = {"neldec/__init__.py", "neldec/__init__.pyi", "neldec/py.typed",
          "neldec/_neldec" + sysconfig.get_config_var("EXT_SUFFIX")}
missing = wanted - names
assert not missing, f"the wheel lacks {sorted(missing)}: it holds {sorted(names)}"
]] "${wheels}")

set(venv "${WORK}/venv")
run("${PYTHON}" -m venv --system-site-packages "${venv}")
run("${venv}/bin/python" -m pip install --quiet --no-build-isolation "${SOURCE}")

# From a directory of its own, with the tests copied there.
set(outside "${WORK}/outside")
file(MAKE_DIRECTORY "${outside}")
file(COPY "${SOURCE}/python/tests" DESTINATION "${outside}")
execute_process(COMMAND "${venv}/bin/python" -c [[
import importlib.metadata, sys
import neldec
assert neldec.__file__.startswith(sys.argv[1]), f"imported {neldec.__file__}, not the venv's"
assert importlib.metadata.version("neldec") == neldec.__version__ == sys.argv[2], neldec.__version__
print(neldec.encode_value("0.045"))
print(repr(neldec.encode_value("0.045")))
]] "${venv}" "${VERSION}"
    WORKING_DIRECTORY "${outside}" OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "Encoding(7D 00 2D)\nEncoding(7D 00 2D)\n")
    message(FATAL_ERROR "the installed neldec printed '${printed}'")
endif()
if(DEFINED NELFP)
    set(ENV{NELDEC_NELFP} "${NELFP}")
endif()
execute_process(COMMAND "${venv}/bin/python" -m pytest -q -p no:cacheprovider tests
    WORKING_DIRECTORY "${outside}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the package's tests failed against the pip install (${status})")
endif()
