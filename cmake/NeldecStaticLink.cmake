# A static executable starts without the dynamic loader, which is most of the
# cost of one run. Where the toolchain can, it is a static PIE, keeping
# address-space randomisation.
include(CheckCXXSourceCompiles)

function(neldec_link_statically target)
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
        return()
    endif()
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("#include <cstdio>\nint main() { std::printf(\"\\\\n\"); }"
                              NELDEC_HAVE_STATIC_PIE)
    if(NELDEC_HAVE_STATIC_PIE)
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_link_options(${target} PRIVATE -static-pie)
    else()
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
