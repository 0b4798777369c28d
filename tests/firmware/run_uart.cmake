# Runs a firmware that answers on its UART, sent the input, for as long as
# it takes to answer: it never ends, as a firmware does not, and is stopped.
foreach(variable QEMU IMAGE INPUT EXPECTED)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
file(READ "${EXPECTED}" expected)
execute_process(COMMAND ${QEMU} "${IMAGE}" INPUT_FILE "${INPUT}" OUTPUT_VARIABLE answer ERROR_VARIABLE complained
    TIMEOUT 10)
string(REPLACE "\r\n" "\n" answer "${answer}")
if(NOT answer STREQUAL expected)
    message(FATAL_ERROR "the firmware answered:\n${answer}${complained}\nnot:\n${expected}")
endif()
