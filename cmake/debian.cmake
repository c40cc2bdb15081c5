# SPDX-License-Identifier: MIT
# Linux (glibc) on one of Debian's architectures, PELMARK_ARCH by Debian's
# name, with Debian's cross compiler and the build flags that the package
# gets there from dpkg-buildflags, run under qemu-user.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMARK_ARCH)

# Debian name, qemu's name for the processor.
set(arches
	arm64 aarch64
	armel arm
	armhf arm
	i386 i386
	mips64el mips64el
	ppc64el ppc64le
	s390x s390x
	riscv64 riscv64)
list(FIND arches "${PELMARK_ARCH}" at)
if(at LESS 0 OR NOT at MATCHES "[02468]$")
	message(FATAL_ERROR "PELMARK_ARCH is none of Debian's architectures here: ${PELMARK_ARCH}")
endif()
math(EXPR at "${at} + 1")
list(GET arches ${at} qemu)

macro(dpkg var)
	execute_process(COMMAND dpkg-architecture -a ${PELMARK_ARCH} -q ${var}
		OUTPUT_VARIABLE ${var} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
		COMMAND_ERROR_IS_FATAL ANY)
endmacro()
dpkg(DEB_HOST_GNU_TYPE)
dpkg(DEB_HOST_GNU_CPU)
set(triplet ${DEB_HOST_GNU_TYPE})

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DEB_HOST_GNU_CPU})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The flags of the package's own build: the hardening that debian/rules
# asks for, on this architecture.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../debian/rules maint REGEX "^export DEB_BUILD_MAINT_OPTIONS")
string(REGEX REPLACE "^[^=]*= *" "" maint "${maint}")
foreach(f CPPFLAGS CXXFLAGS LDFLAGS)
	execute_process(COMMAND dpkg-architecture -a ${PELMARK_ARCH} -c
			env DEB_BUILD_MAINT_OPTIONS=${maint} dpkg-buildflags --get ${f}
		WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
		OUTPUT_VARIABLE ${f} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
		COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_C_FLAGS_INIT "${CPPFLAGS} ${CXXFLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${CPPFLAGS} ${CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${LDFLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${LDFLAGS}")

# With the target's libc6 installed through dpkg multiarch too, the loader
# in /usr/${triplet} would find that other libc through the host's
# ld.so.cache, and a mismatched loader and libc hang in fork.  The paths
# are the target's: qemu reads them under -L first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu} -L /usr/${triplet} -E LD_LIBRARY_PATH=/lib:/lib64)
# -0 hands argv[0] through to the program.
string(JOIN " " runner ${CMAKE_CROSSCOMPILING_EMULATOR} -0 {argv0})
set(PELMARK_RUNNER "${runner}" CACHE STRING "")
