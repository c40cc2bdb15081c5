# SPDX-License-Identifier: MIT
# 32-bit ARM Linux, hard float.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(triplet arm-linux-gnueabihf)
set(qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-linux.cmake)
