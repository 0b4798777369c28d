# The host's build (cmake/host) that the tests of the page, the npm package
# and the firmware hold their output to. The presets share one tree for it,
# under build/; a build of its own has its own.
set(NELDEC_HOST_DIR "${PROJECT_BINARY_DIR}/host" CACHE PATH
    "The host's build of nelfp and the check programs that the tests hold the page, npm package and firmware to")
set(NELDEC_HOST_NELFP "${NELDEC_HOST_DIR}/neldec/src/nelfp")

# neldec_add_host_test(NAME TARGETS target... [RUN program arg...] [OUTPUT file]):
# a test that builds TARGETS in the host's tree, then runs RUN, a program
# there (a path in the tree), its output into OUTPUT.
function(neldec_add_host_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;OUTPUT" "TARGETS;RUN")
    list(JOIN arg_TARGETS "|" targets)
    set(command "${CMAKE_COMMAND}" "-DBUILD_DIR=${NELDEC_HOST_DIR}" "-DTARGETS=${targets}")
    if(arg_RUN)
        list(JOIN arg_RUN "|" run)
        list(APPEND command "-DRUN=${run}")
    endif()
    if(arg_OUTPUT)
        list(APPEND command "-DOUTPUT=${arg_OUTPUT}")
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${command} -P "${PROJECT_SOURCE_DIR}/cmake/host/build.cmake")
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT 600)
endfunction()
