# Runs PROGRAM, under EMULATOR when given (its words joined by '|'), and
# fails unless it ends with status 0 having printed exactly the text of the
# file EXPECTED (its line ends read as LF).
#   cmake -DPROGRAM=... -DEXPECTED=... [-DEMULATOR=...] -P run_and_compare.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${PROGRAM}" OUTPUT_VARIABLE printed RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" printed "${printed}")
file(READ "${EXPECTED}" expected)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with status ${status}, having printed:\n${printed}")
endif()
if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} printed:\n${printed}\nand should have printed:\n${expected}")
endif()
