# Cross-compiles for 64-bit big-endian IBM Z with Debian's cross compiler
# (g++-s390x-linux-gnu) and runs the test executables under qemu-s390x
# (qemu-user), with the target's libraries from Debian's cross packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(s390x_prefix s390x-linux-gnu)
set(CMAKE_C_COMPILER ${s390x_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${s390x_prefix}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${s390x_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NELDEC_QEMU_S390X qemu-s390x)
if(NELDEC_QEMU_S390X)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${NELDEC_QEMU_S390X};-L;/usr/${s390x_prefix}")
endif()
