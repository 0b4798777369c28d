# A static executable starts without the dynamic loader, which is most of the
# cost of one run. Where the toolchain can, it is a static PIE, keeping
# address-space randomisation. The link is chosen only if its result runs:
# sanitizer runtimes, for one, link statically but crash at start. When
# cross-compiling without an emulator nothing can be run, so the probe only
# links and the programs are linked statically, as asked.
include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)

# The probes' results hold for the compiler and flags they were made with:
# they are made again when any of these change.
function(neldec_reset_static_probes)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(inputs "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_FLAGS}|${CMAKE_CXX_FLAGS_${config}}|${CMAKE_EXE_LINKER_FLAGS}|"
               "${CMAKE_EXE_LINKER_FLAGS_${config}}|${CMAKE_CROSSCOMPILING_EMULATOR}")
    string(JOIN "" inputs ${inputs})
    if(NOT inputs STREQUAL "${NELDEC_STATIC_PROBE_INPUTS}")
        unset(NELDEC_STATIC_PIE_RUNS CACHE)
        unset(NELDEC_STATIC_RUNS CACHE)
        unset(NELDEC_STATIC_PIE_LINKS CACHE)
        unset(NELDEC_STATIC_LINK_REPORTED CACHE)
        set(NELDEC_STATIC_PROBE_INPUTS "${inputs}" CACHE INTERNAL "What the static-link probes were made with")
    endif()
endfunction()

function(neldec_link_statically target)
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
        return()
    endif()
    neldec_reset_static_probes()
    set(probe "#include <cstdio>\nint main() { return std::puts(\"\") == EOF; }")
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        if(NOT NELDEC_STATIC_LINK_REPORTED)
            message(STATUS "Cross-compiling without an emulator: a static program cannot be tried, "
                           "so it is linked statically unchecked")
            set(NELDEC_STATIC_LINK_REPORTED ON CACHE INTERNAL "")
        endif()
        check_cxx_source_compiles("${probe}" NELDEC_STATIC_PIE_LINKS)
        if(NELDEC_STATIC_PIE_LINKS)
            set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
            target_link_options(${target} PRIVATE -static-pie)
        else()
            target_link_options(${target} PRIVATE -static)
        endif()
        return()
    endif()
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
