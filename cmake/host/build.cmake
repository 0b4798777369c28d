# Builds TARGETS (a list joined with "|") in the host's tree BUILD_DIR,
# configuring it first if it is not yet, then runs RUN (the same), a
# program of that tree and its arguments, its output into OUTPUT if set.
# Builds that share the tree wait for each other; the build itself finds
# what changed since, so the tree never goes stale.
foreach(variable BUILD_DIR TARGETS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
# The host's own compiler and flags, not those of the build whose test runs
# this (emscripten's, a cross compiler's), nor its compiler launcher: this
# build's warnings are not errors, and what it compiles is no other's.
foreach(variable CC CXX CFLAGS CXXFLAGS LDFLAGS CMAKE_TOOLCHAIN_FILE CMAKE_C_COMPILER_LAUNCHER
                CMAKE_CXX_COMPILER_LAUNCHER)
    unset(ENV{${variable}})
endforeach()
string(REPLACE "|" ";" targets "${TARGETS}")
file(LOCK "${BUILD_DIR}" DIRECTORY GUARD PROCESS TIMEOUT 1800)
if(NOT EXISTS "${BUILD_DIR}/build.ninja")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${BUILD_DIR}" -G Ninja
            -DCMAKE_BUILD_TYPE=Release COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${targets} COMMAND_ERROR_IS_FATAL ANY)
file(LOCK "${BUILD_DIR}" DIRECTORY RELEASE)
if(DEFINED RUN)
    string(REPLACE "|" ";" run "${RUN}")
    list(POP_FRONT run program)
    if(DEFINED OUTPUT)
        set(output OUTPUT_FILE "${OUTPUT}")
    endif()
    execute_process(COMMAND "${BUILD_DIR}/${program}" ${run} ${output} COMMAND_ERROR_IS_FATAL ANY)
endif()
