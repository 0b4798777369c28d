# Cross-compiles for 64-bit ARM (arm64) with Debian's cross compiler
# (g++-aarch64-linux-gnu) and runs the test executables under qemu-aarch64
# (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(neldec_cross_target aarch64-linux-gnu)
set(neldec_cross_qemu qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
