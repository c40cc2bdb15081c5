# SPDX-License-Identifier: MIT
# x86-64 Linux with musl, linked statically.  Debian has no C++ runtime for
# musl, and the tool needs none: the compiler sees only musl's C headers,
# and the link takes musl's libc and libgcc alone.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# musl's wrapper of gcc points it at musl's headers, start files and libc;
# gcc compiles C++ sources as C++ whatever name it is called by.
set(CMAKE_CXX_COMPILER musl-gcc)
# The stack protector, as Debian's flags give the package (musl's own code
# has it already).  Not PIE: a static PIE relocates itself at every start,
# a third more instructions than the whole run.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -fstack-protector-strong")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nodefaultlibs")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group -lc -lgcc -lgcc_eh -Wl,--end-group")
# Only what runs on this machine as it is: no emulator, no C++ unit tests.
set(PELMARK_UNIT_TESTS OFF CACHE BOOL "")
# The tests learn which C library's own stream writes the parser's line.
set(PELMARK_LIBC musl CACHE STRING "")
