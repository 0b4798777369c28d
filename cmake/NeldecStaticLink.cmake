# A static executable starts without the dynamic loader, which is most of the
# cost of one run. Where the toolchain can, it is a static PIE, keeping
# address-space randomisation. The link is chosen only if its result runs:
# sanitizer runtimes, for one, link statically but crash at start.
include(CheckCXXSourceRuns)

function(neldec_link_statically target)
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
        return()
    endif()
    set(probe "#include <cstdio>\nint main() { return std::puts(\"\") == EOF; }")
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_runs("${probe}" NELDEC_STATIC_PIE_RUNS)
    if(NELDEC_STATIC_PIE_RUNS)
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_link_options(${target} PRIVATE -static-pie)
        return()
    endif()
    unset(CMAKE_REQUIRED_FLAGS)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_runs("${probe}" NELDEC_STATIC_RUNS)
    if(NELDEC_STATIC_RUNS)
        target_link_options(${target} PRIVATE -static)
    elseif(NOT NELDEC_STATIC_LINK_REPORTED)
        message(STATUS "A statically linked program does not run with these flags "
                       "(sanitizers?): the programs are linked dynamically")
        set(NELDEC_STATIC_LINK_REPORTED ON CACHE INTERNAL "")
    endif()
endfunction()
