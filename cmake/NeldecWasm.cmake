# The library in WebAssembly, for the page (web/) and the npm package
# (node/): what each builds is the library's entry points, C++ of its own,
# and an emscripten module around them.

# neldec_add_entry_points(TARGET INCLUDE dir SOURCES source...): the C++
# through which a module enters the library, an object library built
# natively as well (NELDEC_BUILD_PAGE_NATIVE), where the tests and the lint
# and sanitize presets go over it.
function(neldec_add_entry_points target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "INCLUDE" "SOURCES")
    add_library(${target} OBJECT ${arg_SOURCES})
    target_link_libraries(${target} PUBLIC neldec_records neldec_rendering)
    target_include_directories(${target} PUBLIC "${arg_INCLUDE}")
    neldec_enable_warnings(${target})
endfunction()

# neldec_require_emscripten(WHAT PRESET): what only emscripten builds.
function(neldec_require_emscripten what preset)
    if(NOT EMSCRIPTEN)
        message(FATAL_ERROR "${what} builds with emscripten: use the ${preset} preset")
    endif()
endfunction()

# neldec_add_wasm_module(TARGET ENTRY_POINTS target DIRECTORY dir
#     [OUTPUT_NAME name] [SINGLE_FILE] RUNTIME_METHODS method...):
# an ES module, createNeldec its factory, for browsers and their workers,
# with no file system and a heap that grows: DIRECTORY/OUTPUT_NAME.js, its
# WebAssembly beside it or, SINGLE_FILE, inside it.
function(neldec_add_wasm_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SINGLE_FILE" "ENTRY_POINTS;DIRECTORY;OUTPUT_NAME" "RUNTIME_METHODS")
    add_executable(${target})
    target_link_libraries(${target} PRIVATE ${arg_ENTRY_POINTS})
    neldec_enable_warnings(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${arg_DIRECTORY}" SUFFIX ".js")
    if(arg_OUTPUT_NAME)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME "${arg_OUTPUT_NAME}")
    endif()
    list(JOIN arg_RUNTIME_METHODS "," methods)
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web,worker -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createNeldec
        -sEXPORTED_RUNTIME_METHODS=${methods} -sEXPORTED_FUNCTIONS=_malloc,_free -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0)
    if(arg_SINGLE_FILE)
        target_link_options(${target} PRIVATE -sSINGLE_FILE=1)
    endif()
endfunction()
