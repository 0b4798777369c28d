# Bare-metal 32-bit RISC-V with Debian's riscv64-unknown-elf-gcc, which
# builds for RV32 too, and picolibc. Debian ships no C++ library for it:
# the library's sources take the C++ standard headers, which they use for
# types and inline templates alone, from the Arm Cortex-M build of the same
# GCC release (libstdc++-arm-none-eabi-dev); nothing of it is linked.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv32)
set(CMAKE_C_COMPILER riscv64-unknown-elf-gcc)
set(CMAKE_CXX_COMPILER riscv64-unknown-elf-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
file(GLOB neldec_cxx_headers LIST_DIRECTORIES true /usr/include/newlib/c++/*)
list(SORT neldec_cxx_headers)
list(POP_BACK neldec_cxx_headers neldec_newest_cxx_headers)
set(neldec_cxx_headers "${neldec_newest_cxx_headers}")
if(NOT EXISTS "${neldec_cxx_headers}/arm-none-eabi/thumb/v6-m/nofp/bits/c++config.h")
    message(FATAL_ERROR "the C++ standard headers are missing: apt-get install -y libstdc++-arm-none-eabi-dev")
endif()
# picolibc, and each function and object in a section of its own for the
# firmware's --gc-sections.
set(neldec_firmware_c_flags "${NELDEC_FIRMWARE_FLAGS} --specs=picolibc.specs -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${neldec_firmware_c_flags}")
set(CMAKE_CXX_FLAGS_INIT "${neldec_firmware_c_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics -isystem ${neldec_cxx_headers} -isystem ${neldec_cxx_headers}/arm-none-eabi/thumb/v6-m/nofp")
