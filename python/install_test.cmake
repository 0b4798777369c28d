# Installs the python component into a staging directory (DESTDIR, so an
# absolute site directory stays inside it too) and imports the installed
# package from there.
#   cmake -DBUILD=... -DPREFIX=... -DDIR=... -DPYTHON=... -DSTAGE=... -P install_test.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
        "${CMAKE_COMMAND}" --install "${BUILD}" --component python
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
if(IS_ABSOLUTE "${DIR}")
    set(site "${STAGE}${DIR}")
else()
    set(site "${STAGE}${PREFIX}/${DIR}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${site}" PYTHONDONTWRITEBYTECODE=1
        "${PYTHON}" -c "import neldec, sys; assert neldec.__file__.startswith(sys.argv[1]), neldec.__file__; print(neldec.encode_value('0.045'))" "${site}"
    WORKING_DIRECTORY "${STAGE}"
    OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "Encoding(7D 00 2D)\n")
    message(FATAL_ERROR "the installed neldec printed '${printed}'")
endif()
