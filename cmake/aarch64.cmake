# SPDX-License-Identifier: MIT
# 64-bit ARM Linux (glibc) with Debian's cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# With the target's libc6 installed through dpkg multiarch too, the loader
# in /usr/aarch64-linux-gnu would find that other libc through the host's
# ld.so.cache, and a mismatched loader and libc hang in fork.  The path is
# the target's: qemu reads it under -L first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib)
# -0 hands argv[0] through to the program.
set(PELMARK_RUNNER "qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib -0 {argv0}" CACHE STRING "")
