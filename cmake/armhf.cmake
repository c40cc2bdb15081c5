# SPDX-License-Identifier: MIT
# 32-bit ARM Linux, hard float (glibc), with Debian's cross compiler, run
# under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# With the target's libc6 installed through dpkg multiarch too, the loader
# in /usr/arm-linux-gnueabihf would find that other libc through the host's
# ld.so.cache, and a mismatched loader and libc hang in fork.  The path is
# the target's: qemu reads it under -L first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=/lib)
set(PELMARK_RUNNER "qemu-arm -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=/lib -0 {argv0}" CACHE STRING "")
