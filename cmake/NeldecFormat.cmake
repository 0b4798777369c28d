# Checks every C and C++ source of the project against .clang-format, as part of
# the build (the lint preset turns it on).
find_program(NELDEC_CLANG_FORMAT clang-format REQUIRED)
file(GLOB_RECURSE neldec_cxx_sources CONFIGURE_DEPENDS
    LIST_DIRECTORIES false RELATIVE "${PROJECT_SOURCE_DIR}"
    "${PROJECT_SOURCE_DIR}/include/*.hpp" "${PROJECT_SOURCE_DIR}/include/*.h" "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.hpp"
    "${PROJECT_SOURCE_DIR}/tests/*.cpp" "${PROJECT_SOURCE_DIR}/tests/*.hpp" "${PROJECT_SOURCE_DIR}/tests/*.c"
    "${PROJECT_SOURCE_DIR}/fuzz/*.cpp" "${PROJECT_SOURCE_DIR}/bench/*.cpp"
    "${PROJECT_SOURCE_DIR}/web/*.cpp" "${PROJECT_SOURCE_DIR}/web/*.hpp" "${PROJECT_SOURCE_DIR}/python/*.cpp"
    "${PROJECT_SOURCE_DIR}/node/src/*.cpp" "${PROJECT_SOURCE_DIR}/node/src/*.hpp")
add_custom_target(neldec-format-check ALL
    COMMAND "${NELDEC_CLANG_FORMAT}" --dry-run --Werror ${neldec_cxx_sources}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Checking the C++ sources against .clang-format"
    VERBATIM)
