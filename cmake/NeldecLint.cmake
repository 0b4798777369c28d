# clang-tidy and cppcheck over every C++ file the build compiles, each a test
# of its own (the lint preset turns it on). They read the file's own flags
# from compile_commands.json and need no object file: the lint tree
# compiles nothing, and ctest runs them side by side.
find_program(NELDEC_CLANG_TIDY clang-tidy)
find_program(NELDEC_CPPCHECK cppcheck)
if(NOT NELDEC_CLANG_TIDY OR NOT NELDEC_CPPCHECK)
    message(FATAL_ERROR "NELDEC_LINT needs clang-tidy and cppcheck: apt-get install -y clang-tidy cppcheck")
endif()
set(neldec_compile_commands "${PROJECT_BINARY_DIR}/compile_commands.json")
# The analyzer follows the program's own calls, not into the standard
# library's templates, whose paths otherwise spend its budget.
set(neldec_analyzer_args --extra-arg=-Xclang --extra-arg=-analyzer-config
    --extra-arg=-Xclang --extra-arg=c++-stdlib-inlining=false)

function(neldec_lint_directory directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "\\.cpp$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE)
            cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE name)
            if(TEST lint.clang-tidy.${name})
                continue()
            endif()
            add_test(NAME lint.clang-tidy.${name}
                COMMAND "${NELDEC_CLANG_TIDY}" --quiet --warnings-as-errors=* --extra-arg-before=--driver-mode=g++
                        ${neldec_analyzer_args}
                        -p "${PROJECT_BINARY_DIR}" "${source}")
            add_test(NAME lint.cppcheck.${name}
                COMMAND "${NELDEC_CPPCHECK}" --enable=warning,style,performance,portability --std=c++20 --inline-suppr
                        --error-exitcode=1 --quiet "--project=${neldec_compile_commands}" "--file-filter=${source}")
        endforeach()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        neldec_lint_directory("${subdirectory}")
    endforeach()
endfunction()
neldec_lint_directory("${PROJECT_SOURCE_DIR}")
# The Python module's file takes longest (pybind11): it starts first.
if(TEST lint.clang-tidy.python/src/module.cpp)
    set_tests_properties(lint.clang-tidy.python/src/module.cpp PROPERTIES COST 100)
endif()
