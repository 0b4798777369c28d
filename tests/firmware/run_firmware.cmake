# Runs a firmware image under qemu-system and holds what it prints to the
# lines expected.
foreach(variable QEMU IMAGE EXPECTED)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
string(TIMESTAMP started "%s")
# Semihosting's console is qemu's standard output on some boards and its
# standard error on others: the firmware's lines are both, in order.
execute_process(COMMAND ${QEMU} "${IMAGE}" OUTPUT_VARIABLE printed ERROR_VARIABLE printed RESULT_VARIABLE status
    TIMEOUT 1100)
string(TIMESTAMP finished "%s")
math(EXPR seconds "${finished} - ${started}")
message("the firmware took ${seconds} s and printed:\n${printed}")
file(READ "${EXPECTED}" expected)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the firmware ended with ${status}")
endif()
if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "the host's library printed:\n${expected}")
endif()
