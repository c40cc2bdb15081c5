# SPDX-License-Identifier: MIT
# The unit tests, for this machine or a target; the includer has found
# GoogleTest and discovers the tests with its own options.

add_executable(unit_test
	asprintfx_test.cpp
	coords_test.cpp
	diag_test.cpp
	driver_test.cpp
	extruder_test.cpp
	help_test.cpp
	list_test.cpp
	numeric_test.cpp)
target_link_libraries(unit_test PRIVATE pelmark_driver pelmark_core pelmark_warnings GTest::gtest_main)
target_compile_definitions(unit_test PRIVATE PELMARK_MAN="${PROJECT_SOURCE_DIR}/pelmark/pelmark.1"
	PELMARK_COMPLETIONS="${PROJECT_SOURCE_DIR}/pelmark" PELMARK_README="${PROJECT_SOURCE_DIR}/README.md")
if(PELMARK_COVERAGE)
	target_sources(unit_test PRIVATE coverage_abort.cpp)
endif()
