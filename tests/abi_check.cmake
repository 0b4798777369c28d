# The shared library's ABI against 2.0.0's: both built shared, with the same
# compiler and flags and with debug information, and compared by abidiff.
# A removed or changed call or type fails; added calls pass.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DBASELINE=<commit> -DGIT=... -DABIDIFF=...
#         -DGENERATOR=... -DCXX_COMPILER=... -P abi_check.cmake
foreach(variable SOURCE_DIR WORK_DIR BASELINE GIT ABIDIFF GENERATOR CXX_COMPILER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "abi_check.cmake needs -D${variable}=...")
    endif()
endforeach()

# 2.0.0's sources come from its commit, which a shallow clone lacks.
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" cat-file -e "${BASELINE}^{commit}"
    RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
if(missing)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --is-shallow-repository
        OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(shallow STREQUAL "true")
        message(FATAL_ERROR "2.0.0's commit ${BASELINE} is not in this shallow clone, so its ABI cannot be "
                            "built to compare: run 'git fetch --unshallow' (or clone without --depth)")
    endif()
    message(FATAL_ERROR "2.0.0's commit ${BASELINE} is not in the history of ${SOURCE_DIR} "
                        "(not a git clone of the project?): the ABI is compared with the library built from it")
endif()

set(baseline_source "${WORK_DIR}/2.0.0-source")
if(NOT EXISTS "${baseline_source}/CMakeLists.txt")
    file(REMOVE_RECURSE "${baseline_source}")
    file(MAKE_DIRECTORY "${baseline_source}")
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" archive --format=tar -o "${WORK_DIR}/2.0.0.tar" "${BASELINE}"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${WORK_DIR}/2.0.0.tar"
        WORKING_DIRECTORY "${baseline_source}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${WORK_DIR}/2.0.0.tar")
endif()

# The library alone, shared, as a packager builds it, with its types in DWARF.
function(build_library name source)
    set(build "${WORK_DIR}/${name}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
            "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=-g -Og"
            --no-warn-unused-cli -DBUILD_SHARED_LIBS=ON -DNELDEC_BUILD_PROGRAMS=OFF -DNELDEC_BUILD_TESTS=OFF
            -DNELDEC_BUILD_BENCHMARKS=OFF -DNELDEC_BUILD_PAGE_NATIVE=OFF -DNELDEC_INSTALL=OFF
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target neldec_decoding
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB library "${build}/src/libneldec_decoding.so.*.*.*")
    set(${name}_library "${library}" PARENT_SCOPE)
endfunction()
build_library(baseline "${baseline_source}")
build_library(current "${SOURCE_DIR}")

# Added calls are how the ABI grows: --no-added-syms leaves them out, and
# any other difference is a status other than 0.
execute_process(COMMAND "${ABIDIFF}" --no-added-syms --suppressions "${CMAKE_CURRENT_LIST_DIR}/abi_suppressions"
        "${baseline_library}" "${current_library}"
    RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ABI differs from 2.0.0's (abidiff status ${status}):\n${report}")
endif()
message(STATUS "the ABI is 2.0.0's, with added calls: ${current_library} against ${baseline_library}")
