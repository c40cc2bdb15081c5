# SPDX-License-Identifier: MIT
# Installs the build into a staging root and runs the installed tool.
# cmake -DBUILD=<build dir> -DDEST=<staging dir> -DZSH_DIR=<zsh completion dir> -P install_test.cmake
file(REMOVE_RECURSE "${DEST}")
execute_process(
	COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST}
		${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
	RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f usr/bin/pelmark usr/share/man/man1/pelmark.1 usr/share/doc/pelmark/LICENSE
		usr/share/bash-completion/completions/pelmark usr/${ZSH_DIR}/_pelmark
		usr/share/fish/vendor_completions.d/pelmark.fish)
	if(NOT EXISTS "${DEST}/${f}")
		message(FATAL_ERROR "not installed: ${f}")
	endif()
endforeach()
# Read back as bytes: execute_process would turn CR LF into LF.
execute_process(COMMAND "${DEST}/usr/bin/pelmark" -i -z x
	OUTPUT_FILE "${DEST}.out" RESULT_VARIABLE rc)
file(READ "${DEST}.out" out HEX)
string(HEX "G21\r\nG90\r\nG20\r\nG1 X-999 \r\nG92 X0 \r\n" want)
if(NOT rc EQUAL 0 OR NOT out STREQUAL want)
	message(FATAL_ERROR "installed pelmark gave status ${rc} and output [${out}]")
endif()
message(STATUS "installed pelmark runs")
