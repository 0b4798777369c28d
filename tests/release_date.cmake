# The packages' changelog date, against dates whose weekdays are known.
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/NeldecReleaseDate.cmake")
foreach(case
        "2026-12-22=Tue, 22 Dec 2026 00:00:00 +0000"
        "2000-02-29=Tue, 29 Feb 2000 00:00:00 +0000"
        "2024-01-01=Mon, 01 Jan 2024 00:00:00 +0000"
        "1999-12-31=Fri, 31 Dec 1999 00:00:00 +0000"
        "2026-03-01=Sun, 01 Mar 2026 00:00:00 +0000"
        "2100-02-28=Sun, 28 Feb 2100 00:00:00 +0000")
    string(REPLACE "=" ";" case "${case}")
    list(GET case 0 date)
    list(GET case 1 expected)
    neldec_rfc2822_date("${date}" got)
    if(NOT got STREQUAL expected)
        message(SEND_ERROR "${date}: got '${got}', expected '${expected}'")
    endif()
endforeach()
