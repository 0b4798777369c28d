# Builds the check program with the host's own compiler, not the target's,
# and writes what each half prints, to OUTPUT_0.txt and OUTPUT_1.txt.
foreach(variable SOURCE_DIR NELDEC_SOURCE_DIR BUILD_DIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
unset(ENV{CC})
unset(ENV{CXX})
unset(ENV{CFLAGS})
unset(ENV{CXXFLAGS})
# The tree may be another target's too: one build at a time, and the
# second finds it built.
file(LOCK "${BUILD_DIR}" DIRECTORY GUARD PROCESS TIMEOUT 600)
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release
        "-DNELDEC_SOURCE_DIR=${NELDEC_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" COMMAND_ERROR_IS_FATAL ANY)
foreach(half 0 1)
    execute_process(COMMAND "${BUILD_DIR}/firmware_check_${half}" OUTPUT_FILE "${OUTPUT}_${half}.txt"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
