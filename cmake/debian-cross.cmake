# What the cross toolchain files share: Debian's cross compiler for
# neldec_cross_target (g++-<target>), the target's libraries from Debian's
# cross packages under /usr/<target>, and the test executables run under
# qemu-user's neldec_cross_qemu when it is installed.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${neldec_cross_target}-gcc)
set(CMAKE_CXX_COMPILER ${neldec_cross_target}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${neldec_cross_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NELDEC_QEMU ${neldec_cross_qemu})
if(NELDEC_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${NELDEC_QEMU};-L;/usr/${neldec_cross_target}")
endif()
