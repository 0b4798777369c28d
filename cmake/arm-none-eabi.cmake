# Bare-metal Arm Cortex-M with Debian's arm-none-eabi-gcc and picolibc. The
# preset names the core in NELDEC_FIRMWARE_FLAGS (-mcpu, the float ABI).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# picolibc, and each function and object in a section of its own for the
# firmware's --gc-sections.
set(neldec_firmware_c_flags "${NELDEC_FIRMWARE_FLAGS} --specs=picolibc.specs -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${neldec_firmware_c_flags}")
set(CMAKE_CXX_FLAGS_INIT "${neldec_firmware_c_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics -Wno-psabi")
