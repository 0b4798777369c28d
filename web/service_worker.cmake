# Writes the site's service worker: its cache is named after a digest of
# every file it keeps, so that each build has its own.
#   cmake -DSITE=dir -DFILES=a;b -DINPUT=sw.js -P service_worker.cmake
set(digests "")
set(names "")
foreach(file ${FILES})
    file(SHA256 "${SITE}/${file}" digest)
    string(APPEND digests "${file} ${digest}\n")
    list(APPEND names "'${file}'")
endforeach()
string(SHA256 VERSION "${digests}")
string(SUBSTRING "${VERSION}" 0 16 VERSION)
list(JOIN names ", " FILES)
configure_file("${INPUT}" "${SITE}/sw.js" @ONLY)
