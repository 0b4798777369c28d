# Installs the build (its configuration CONFIG, for multi-config generators)
# into a staging folder, then configures, builds and runs a consumer project
# against it with find_package(Neldec), and once more with the source tree
# added as a subdirectory.
foreach(variable BUILD_DIR SOURCE_DIR WORK_DIR CONSUMER_SOURCE GENERATOR CXX_COMPILER C_COMPILER CONFIG)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${status}): ${command}")
    endif()
endfunction()

function(consume name)
    set(build "${WORK_DIR}/${name}")
    run("${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
        "-DCMAKE_COMPILE_WARNING_AS_ERROR=${WERROR}" ${ARGN})
    run("${CMAKE_COMMAND}" --build "${build}" --config "${CONFIG}")
    run("${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -C "${CONFIG}" --output-on-failure --no-tests=error)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(stage "${WORK_DIR}/stage")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${stage}" --config "${CONFIG}")
consume(installed "-DCMAKE_PREFIX_PATH=${stage}")
consume(subdirectory "-DNELDEC_SOURCE_DIR=${SOURCE_DIR}")
