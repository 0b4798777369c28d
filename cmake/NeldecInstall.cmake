# Installs the programs with their man pages (component "program") and the
# decoding library with its headers and CMake package (component
# "development"), and packs each for Debian: neldec and neldec-dev.
include(CMakePackageConfigHelpers)

set(NELDEC_PACKAGE_MAINTAINER "The neldec developers <neldec@example.org>" CACHE STRING
    "Maintainer of the Debian packages, as Name <address>")

if(NELDEC_BUILD_PROGRAMS)
    install(TARGETS neldec nelfp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    install(FILES ${NELDEC_INSTALLED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
    if(NELDEC_STATIC_PIE_RUNS)
        # Debian's alone: in the package, not in a plain cmake --install.
        install(FILES cmake/debian/neldec.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME neldec COMPONENT program EXCLUDE_FROM_ALL)
    endif()
endif()

# Each package's copyright and changelog, gzipped as Debian wants it. The
# program's go to share/doc/neldec on any install; neldec-dev's directory
# is Debian's alone, in the package only.
include(NeldecReleaseDate)
neldec_rfc2822_date("${NELDEC_RELEASE_DATE}" NELDEC_RELEASE_DATE_RFC2822)
configure_file(docs/changelog.in "${PROJECT_BINARY_DIR}/docs/changelog" @ONLY)
find_program(NELDEC_GZIP gzip)
set(neldec_changelog "${PROJECT_BINARY_DIR}/docs/changelog")
if(NELDEC_GZIP)
    execute_process(COMMAND "${NELDEC_GZIP}" -9nkf "${neldec_changelog}" COMMAND_ERROR_IS_FATAL ANY)
    set(neldec_changelog "${neldec_changelog}.gz")
endif()
foreach(package_component IN ITEMS "neldec;program" "neldec-dev;development")
    list(GET package_component 0 package)
    list(GET package_component 1 component)
    if(package STREQUAL "neldec")
        set(only_in_package "")
    else()
        set(only_in_package EXCLUDE_FROM_ALL)
    endif()
    install(FILES docs/copyright "${neldec_changelog}"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} ${only_in_package})
endforeach()

set(neldec_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Neldec)
install(TARGETS neldec_decoding EXPORT NeldecTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT NeldecTargets NAMESPACE Neldec:: DESTINATION ${neldec_package_dir}
    COMPONENT development)
configure_package_config_file(cmake/NeldecConfig.cmake.in
    "${PROJECT_BINARY_DIR}/NeldecConfig.cmake" INSTALL_DESTINATION ${neldec_package_dir})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/NeldecConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/NeldecConfig.cmake" "${PROJECT_BINARY_DIR}/NeldecConfigVersion.cmake"
    DESTINATION ${neldec_package_dir} COMPONENT development)

set(CPACK_PACKAGE_NAME neldec)
set(CPACK_PACKAGE_VENDOR "The neldec developers")
set(CPACK_PACKAGE_CONTACT "${NELDEC_PACKAGE_MAINTAINER}")
# CPack's own default summary, which it does not put above each package's
# description: those carry their own first line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
# The first line is the synopsis; CPack indents the rest and turns an
# empty line into a paragraph break.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "decoder and encoder for three-byte floating-point values
neldec decodes one number stored in a compact three-byte floating-point
form, a control byte followed by a 16-bit mantissa, and prints it with two
decimals under a fixed banner. The bytes are given in hexadecimal on the
command line, as devices show them.

nelfp decodes whole logs and memory dumps, in text or binary, to fixed,
shortest or exact digits or CSV; encodes decimal numbers into the three
bytes a device wants, with a choice of rounding; and explains how three
bytes read.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "library for three-byte floating-point values (development files)
The neldec decoding library decodes three-byte floating-point values one at
a time or in blocks of records, encodes decimal numbers exactly with a
choice of rounding, and lists every encoding of a value. It allocates
nothing and does no I/O.

This package holds the C++ headers, the C API's header (neldec.h), the
static library and the CMake package (find_package(Neldec)).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME neldec)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME neldec-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/NeldecPackageChecks.cmake")

# The Python module, as python3-neldec (component "python"), where Debian's
# python3 finds packages. Its doc directory is Debian's alone.
if(NELDEC_BUILD_PYTHON)
    install(FILES docs/copyright "${neldec_changelog}"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-neldec COMPONENT python EXCLUDE_FROM_ALL)
    list(APPEND CPACK_COMPONENTS_ALL python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-neldec)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${NELDEC_PYTHON_VERSION}~), python3 (<< ${NELDEC_PYTHON_NEXT_VERSION}), python3-numpy")
    # decode_dask() is the one call that needs it.
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask")
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION "three-byte floating-point values for Python and numpy
The neldec module decodes three-byte floating-point values (a control byte
and a 16-bit mantissa) from bytes, numpy arrays and memory-mapped dumps
into float32 arrays, encodes numbers and decimal strings exactly with a
choice of rounding, writes fixed, shortest and exact texts, and explains
how three bytes read. Large dumps decode as dask arrays, on one machine or
a cluster.

It is built on the neldec decoding library.")
endif()
include(CPack)
