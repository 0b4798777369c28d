# Cross-compiles for 64-bit big-endian IBM Z with Debian's cross compiler
# (g++-s390x-linux-gnu) and runs the test executables under qemu-s390x
# (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(neldec_cross_target s390x-linux-gnu)
set(neldec_cross_qemu qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
