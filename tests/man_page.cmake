# Renders a man page as a reader at 80 columns sees it and fails when a word
# is hyphenated, when a sentence's end is seen where it goes on, or when
# one of the literal texts TEXTS (separated by |) is not found whole on one
# line.
foreach(variable MAN PAGE TEXTS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND "${MAN}" -l "${PAGE}" OUTPUT_VARIABLE rendered ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "man -l ${PAGE} failed (${status}): ${errors}")
endif()

string(REPLACE ";" "\\;" rendered "${rendered}")
string(REPLACE "\n" ";" lines "${rendered}")
string(REPLACE "|" ";" texts "${TEXTS}")
set(problems "")
foreach(line IN LISTS lines)
    # groff breaks a word with U+2010 in UTF-8 and with an ASCII hyphen otherwise.
    if(line MATCHES "‐" OR line MATCHES "[a-z]-$")
        string(APPEND problems "hyphenated: ${line}\n")
    endif()
    # The wider gap after a sentence's end, but before a word that goes on
    # the sentence: the "!" of a quoted text taken for its end. (A sentence
    # may well start with a program's name in lower case after a ".".)
    if(line MATCHES "[!?][”\"]?   *[a-z]")
        string(APPEND problems "double space: ${line}\n")
    endif()
endforeach()
foreach(text IN LISTS texts)
    string(FIND "${rendered}" "${text}" at)
    if(at EQUAL -1)
        string(APPEND problems "not whole on one line: ${text}\n")
    endif()
endforeach()
if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${PAGE} at 80 columns:\n${problems}")
endif()
