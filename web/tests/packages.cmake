# Fails, saying what to run, when the browser test's Node packages (pinned
# in package-lock.json) are not in node_modules: Node's own error names
# only the first import it could not resolve.
#   cmake -DDIR=web/tests -P packages.cmake
file(READ "${DIR}/package.json" manifest)
string(JSON count LENGTH "${manifest}" dependencies)
math(EXPR last "${count} - 1")
set(missing "")
foreach(i RANGE ${last})
    string(JSON name MEMBER "${manifest}" dependencies ${i})
    if(NOT EXISTS "${DIR}/node_modules/${name}/package.json")
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "the page's browser test needs the Node packages ${missing}: "
                        "run npm ci --prefix web/tests (in the source directory), then the tests again")
endif()
