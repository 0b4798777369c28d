# Builds the check program with the host's own compiler, not the target's,
# and writes what it prints.
foreach(variable SOURCE_DIR NELDEC_SOURCE_DIR BUILD_DIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
unset(ENV{CC})
unset(ENV{CXX})
unset(ENV{CFLAGS})
unset(ENV{CXXFLAGS})
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release
        "-DNELDEC_SOURCE_DIR=${NELDEC_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${BUILD_DIR}/firmware_check" OUTPUT_FILE "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
