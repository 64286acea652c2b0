# Linux on aarch64, tested under qemu.
set(arch aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
