# Compiler warnings for the project's own targets. Whether they are errors is
# the build's choice (CMAKE_COMPILE_WARNING_AS_ERROR, set by the presets).
function(neldec_enable_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
            -Wshadow -Wformat=2 -Wold-style-cast -Wundef)
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    endif()
endfunction()
