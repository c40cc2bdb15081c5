# SPDX-License-Identifier: MIT
# Linux (glibc) with Debian's cross compiler for ${triplet}, run under
# ${qemu}; the including toolchain file sets both and the processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# With the target's libc6 installed through dpkg multiarch too, the loader
# in /usr/${triplet} would find that other libc through the host's
# ld.so.cache, and a mismatched loader and libc hang in fork.  The path is
# the target's: qemu reads it under -L first.
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${triplet} -E LD_LIBRARY_PATH=/lib)
# -0 hands argv[0] through to the program.
string(JOIN " " runner ${CMAKE_CROSSCOMPILING_EMULATOR} -0 {argv0})
set(PELMARK_RUNNER "${runner}" CACHE STRING "")
