# SPDX-License-Identifier: MIT
# Tests of a build for another platform.  Unit tests are built for the
# target, with GoogleTest from its sources, and run in its emulator; the
# end-to-end tables run on this machine and start the target's binary
# through PELMARK_RUNNER.
option(PELMARK_UNIT_TESTS "Build the unit tests for the target" ON)
set(PELMARK_RUNNER "" CACHE STRING "Words that run a target binary; {argv0} is its argv[0]")
set(PELMARK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")

if(PELMARK_UNIT_TESTS)
	set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
	set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
	add_subdirectory(${PELMARK_GTEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
	# GoogleTest's own code meets a false -Wrestrict from g++ 12; it is not ours to fix.
	target_compile_options(gtest PRIVATE -Wno-error)
	include(GoogleTest)
	include(unit.cmake)
	gtest_discover_tests(unit_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
		PROPERTIES FIXTURES_REQUIRED emulator ${PELMARK_SLOT})
	if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
		# The tool's main, handed the narrow words that Windows itself would make.
		add_executable(winargv winargv.cpp)
		target_link_libraries(winargv PRIVATE pelmark_driver pelmark_core pelmark_warnings)
		set(winargv $<TARGET_FILE:winargv>)
	endif()
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
	# The tool with its fault shim in the place of the system's write and
	# close, and a parent that hands it a pipe in PIPE_NOWAIT mode.
	get_target_property(core pelmark_core SOURCES)
	list(TRANSFORM core PREPEND ${PROJECT_SOURCE_DIR}/pelmark/ REGEX "^[^/]")
	add_executable(pelmark_faults ${PROJECT_SOURCE_DIR}/pelmark/main.cpp ${core} winfaults.cpp)
	target_include_directories(pelmark_faults PRIVATE ${PROJECT_SOURCE_DIR}/pelmark)
	target_compile_definitions(pelmark_faults PRIVATE PELMARK_FAULTS)
	target_link_libraries(pelmark_faults PRIVATE common pelmark_flags)
	target_link_options(pelmark_faults PRIVATE -Wl,--wrap=malloc,--wrap=calloc
		-Wl,--wrap=__mingw_vsnprintf,--wrap=__wgetmainargs)
	add_executable(winpipe winpipe.cpp)
	target_link_libraries(winpipe PRIVATE pelmark_warnings)
	set(faults_bin $<TARGET_FILE:pelmark_faults>)
	set(winpipe_bin $<TARGET_FILE:winpipe>)
endif()

include(ExternalProject)
ExternalProject_Add(harness
	SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/harness
	BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/harness
	CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
	INSTALL_COMMAND ""
	BUILD_ALWAYS ON
	BUILD_BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/harness/cli_test
		${CMAKE_CURRENT_BINARY_DIR}/harness/limits_test ${CMAKE_CURRENT_BINARY_DIR}/harness/model_test)

set(bin ${PROJECT_BINARY_DIR}/pelmark/pelmark${CMAKE_EXECUTABLE_SUFFIX})
set(name ${bin})
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
	# Wine names a program by its Windows path.
	string(REPLACE "/" "\\" name "Z:${bin}")
endif()
set(env "PELMARK_BIN=${bin}" "PELMARK_RUNNER=${PELMARK_RUNNER}" "PELMARK_NAME=${name}"
	"PELMARK_SYSTEM=${CMAKE_SYSTEM_NAME}" "PELMARK_LIBC=${PELMARK_LIBC}" "PELMARK_WINARGV=${winargv}"
	"PELMARK_FAULTS_BIN=${faults_bin}" "PELMARK_WINPIPE=${winpipe_bin}"
	"PELMARK_LIBC_PARSER=$<TARGET_FILE:libc_parser>")

# What a binary of a Debian architecture loads, and the hardening that its
# package's flags give it.
if(PELMARK_ARCH)
	add_test(NAME guard.needed COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/guard_needed.sh ${bin})
	find_program(HARDENING_CHECK hardening-check)
	if(HARDENING_CHECK)
		# Full RELRO is left off on purpose (see debian/rules), and only
		# x86 has CET.
		add_test(NAME guard.hardening
			COMMAND ${HARDENING_CHECK} --nobindnow --nocfprotection ${bin})
	endif()
endif()

# The release's static musl and Windows binaries, which hardening-check
# cannot read.
if((PELMARK_LIBC STREQUAL "musl" OR CMAKE_SYSTEM_NAME STREQUAL "Windows") AND NOT PELMARK_COVERAGE)
	add_test(NAME guard.hardening COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/guard_hardening.sh ${bin})
endif()
# The cost of an option of the release's static binary, which reads
# POSIXLY_CORRECT itself, in a large environment.
if(PELMARK_LIBC STREQUAL "musl" AND NOT PELMARK_COVERAGE)
	add_test(NAME guard.peroption COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/guard_peroption.sh
		${bin} ${CMAKE_CXX_COMPILER} ${PROJECT_SOURCE_DIR}/bench/loop.c)
	set_tests_properties(guard.peroption PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Two shards each, so that both cores of a small machine are busy.
foreach(t cli limits model)
	foreach(shard 0 1)
		add_test(NAME ${t}.shard${shard} COMMAND ${CMAKE_CURRENT_BINARY_DIR}/harness/${t}_test)
		set_tests_properties(${t}.shard${shard} PROPERTIES ENVIRONMENT
			"${env};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}" FIXTURES_REQUIRED emulator)
	endforeach()
endforeach()

# The first wine process starts a wineserver that holds the test's output
# pipes open for seconds after the process has gone.  A copy of the tool
# named pelmark-heap.exe has its heap checked at every allocation, with a
# tail after each block (its GlobalFlag: tail and free checks, parameters,
# everything), and the suite shows the heap's errors, so that a write past
# a block fails the run that made it; a check of everything at every
# allocation is too slow for the whole suite.  One server, started
# first with no pipe of ours and kept for the whole run, spares each run
# that wait, and one boot of the prefix spares racing shards.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
	add_test(NAME emulator.start COMMAND sh -c [[
		prefix=${WINEPREFIX:-$HOME/.wine}
		wineserver -k 2>/dev/null
		mkdir -p "$prefix" || exit 1
		wineserver -p60 </dev/null >/dev/null 2>&1 && wineboot -i </dev/null >/dev/null 2>&1 &&
		wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\pelmark-heap.exe" \
			/v GlobalFlag /t REG_DWORD /d 0xf0 /f </dev/null >/dev/null 2>&1
	]])
	# The server leaves its folder in TMPDIR, named after the prefix's device
	# and inode; it goes with the server.
	add_test(NAME emulator.stop COMMAND sh -c [[
		prefix=${WINEPREFIX:-$HOME/.wine}
		wineserver -k || exit 1
		wineserver -w
		server=$(printf 'server-%s-%x' "$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
		for d in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
			[ ! -d "$d" ] || rm -r "$d" || exit 1
			rmdir "${d%/*}" 2>/dev/null
		done
		true
	]])
	# A redirect in cmd.exe, as the README gives it for Windows.
	add_test(NAME windows.redirect COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win_redirect.sh
		${PROJECT_BINARY_DIR}/pelmark ${PROJECT_SOURCE_DIR}/README.md)
	set_tests_properties(windows.redirect PROPERTIES FIXTURES_REQUIRED emulator)
	set_tests_properties(emulator.start PROPERTIES FIXTURES_SETUP emulator)
	set_tests_properties(emulator.stop PROPERTIES FIXTURES_CLEANUP emulator)
endif()
