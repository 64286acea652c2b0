# Linux on ${arch} with Debian's cross compiler, which brings its own sysroot
# under /usr/${arch}-linux-gnu; no foreign-architecture packages are needed.
# Programs run under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${arch})
set(triplet ${arch}-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/CrossCommon.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${arch} -L /usr/${triplet})
