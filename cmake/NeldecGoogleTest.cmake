# GoogleTest from the system's package, or built from Debian's googletest
# sources when there is none for the target (as when cross-compiling).
find_package(GTest CONFIG QUIET)
if(NOT GTest_FOUND)
    set(NELDEC_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
        "GoogleTest sources, built when no installed GoogleTest fits the target")
    if(NOT EXISTS "${NELDEC_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "GoogleTest is needed for the tests: install it (Debian: googletest, libgtest-dev) "
                            "or set NELDEC_GOOGLETEST_SOURCE_DIR, or configure with -DNELDEC_BUILD_TESTS=OFF")
    endif()
    message(STATUS "No installed GoogleTest for the target (Debian: libgtest-dev): "
                   "building it from ${NELDEC_GOOGLETEST_SOURCE_DIR}")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory("${NELDEC_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # Its warnings are not ours to fix: GCC 12 warns in the C++ library's
    # inlined code when optimising for some targets (s390x).
    set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    # Compiled once a tree and run little: -O1 compiles it in half the time
    # of the build type's optimisation.
    if(NOT MSVC)
        target_compile_options(gtest PRIVATE -O1)
    endif()
endif()

include(GoogleTest)

# Registers each test of a GoogleTest binary with CTest. A cross-compiled
# binary is listed when the tests run, through the emulator, not at build time.
function(neldec_add_gtest target)
    neldec_enable_warnings(${target})
    if(CMAKE_CROSSCOMPILING)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
