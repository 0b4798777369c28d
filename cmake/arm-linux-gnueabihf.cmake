# Cross-compiles for 32-bit ARM with hardware floating point (armhf: ARMv7,
# Thumb-2, VFPv3-D16), the small boards beside the devices, with Debian's
# cross compiler (g++-arm-linux-gnueabihf), and runs the test executables
# under qemu-arm (qemu-user). Here size_t and pointers are 32 bits.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(neldec_cross_target arm-linux-gnueabihf)
set(neldec_cross_qemu qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
