# Installs the program with its man page (component "program") and the
# decoding library with its headers and CMake package (component
# "development"), and packs each for Debian: neldec and neldec-dev.
include(CMakePackageConfigHelpers)

install(TARGETS neldec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES docs/neldec.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

set(neldec_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Neldec)
install(TARGETS neldec_decoding EXPORT NeldecTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# The public headers, as src/ lays them out for users: include/neldec/*.hpp.
install(DIRECTORY "${PROJECT_BINARY_DIR}/src/include/"
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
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
set(CPACK_PACKAGE_CONTACT "The neldec developers <neldec@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME neldec)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME neldec-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
