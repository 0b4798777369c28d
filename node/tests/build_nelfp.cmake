# Builds nelfp with the host's own compiler, not the WebAssembly one the
# package is built with, for the package's tests to hold it to.
foreach(variable SOURCE_DIR BUILD_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
unset(ENV{CC})
unset(ENV{CXX})
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release
        -DNELDEC_BUILD_TESTS=OFF -DNELDEC_BUILD_BENCHMARKS=OFF -DNELDEC_INSTALL=OFF
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target nelfp COMMAND_ERROR_IS_FATAL ANY)
