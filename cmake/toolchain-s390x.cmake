# Linux on big-endian s390x, tested under qemu.
set(arch s390x)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
