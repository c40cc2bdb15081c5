/* SPDX-License-Identifier: MIT */
// Makes each allocation of a run fail in turn, from the first to the last.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "help_text.h"
#include "run.h"
#include "texts.h"

namespace
{

const char *const faults_so = FAULTS_SO;

unsigned long
count_allocations(const std::vector<std::string> &args, outcome &clean)
{
	const std::string path = temp_file("allocs");
	run_opts o;
	o.env = {preload(faults_so), std::string("PELMARK_ALLOC_COUNT=") + path};
	clean = run(args, o);
	unsigned long n = 0;
	std::ifstream(path) >> n;
	unlink(path.c_str());
	return n;
}

// Every such run either is complete and correct, or says "Out of memory."
// with status 1 and writes nothing at all to standard output, whatever the
// mode of the pipe it writes to; the second pass, non-blocking, also has
// standard error a full non-blocking pipe whose reader comes back.
TEST(Oom, EveryAllocationPoint)
{
	if (under_valgrind())
		GTEST_SKIP() << "valgrind replaces the allocator itself";
	const std::vector<std::vector<std::string>> cmdlines = {
		{"-i", "-z", "xy", "-p", "10:20:", "-e", "on", "-d", "2"},
		{"-s", "5", "-t", "200", "-f", "9", "-l", "1,2,3", "-z", "xyz", "-r", "-m", "-a"},
		{"-h"},
		{"-p", "1:2:3", "-l", "::"},
		{unknown_option()},
	};
	unsigned long tried = 0;
	for (const auto &args : cmdlines) {
		outcome clean;
		unsigned long total = count_allocations(args, clean);
		ASSERT_GT(total, 0u);
		int refused = 0;
		for (unsigned long n = 1; n <= 2 * total; n++) {
			bool nonblock = n > total;
			unsigned long at = nonblock ? n - total : n;
			SCOPED_TRACE(args[0] + " ... failing allocation " + std::to_string(at) +
				     (nonblock ? ", non-blocking" : ""));
			run_opts o;
			o.nonblock = nonblock;
			o.err_full = nonblock;
			o.env = {preload(faults_so), "PELMARK_FAIL_AT=" + std::to_string(at)};
			outcome r = run(args, o);
			ASSERT_EQ(r.signal, 0);
			if (at == 1) {
				/* The tool's first is the list's first node, which every run needs.
				 */
				EXPECT_EQ(r.err, out_of_memory);
			}
			if (r.err == out_of_memory) {
				EXPECT_EQ(r.status, 1);
				EXPECT_EQ(r.out, "");
				refused++;
			} else {
				EXPECT_EQ(r.status, clean.status);
				EXPECT_EQ(r.out, clean.out);
				EXPECT_EQ(r.err, clean.err);
			}
			tried++;
		}
		printf("%s...: %lu allocations, %d refused with the diagnostic\n", args[0].c_str(),
		       total, refused);
		EXPECT_GE(refused, 2) << "the first allocation, blocking and non-blocking";
	}
	printf("allocation points tried: %lu\n", tried);
}

} // namespace
