# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). A Debian
# package's library dependencies come from dpkg-shlibdeps; without it CPack
# only warns and packs them without, which installs and then fails to run.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(NELDEC_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT NELDEC_DPKG_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps is needed for the packages' dependencies: "
                            "install it (Debian: apt-get install dpkg-dev)")
    endif()
endif()
