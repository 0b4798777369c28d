# What a missing tool costs. Through a preset (NELDEC_REQUIRE_TOOLS, on in
# every preset that runs tests) configuring fails and names the Debian
# package, so that a preset never quietly runs fewer tests; otherwise what
# needs the tool is left out, and the configure output says so.
function(neldec_missing packages what)
    if(NELDEC_REQUIRE_TOOLS)
        message(FATAL_ERROR "Missing for ${what}: apt-get install -y ${packages}")
    endif()
    message(STATUS "Missing for ${what} (apt-get install -y ${packages}): left out")
endfunction()
