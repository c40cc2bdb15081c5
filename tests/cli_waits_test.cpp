/* SPDX-License-Identifier: MIT */
// Runs the built tool and compares its streams as bytes, and its status:
// how it waits for a reader, and what its writes, polls and sleeps are.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "cli.h"
#include "help_text.h"

namespace
{

// While the reader is away the tool sleeps: it uses next to no CPU, wakes
// seldom where poll works, and gives the whole output in the end.
TEST(Cli, WaitSleeps)
{
	const struct {
		const char *name;
		bool nonblock;
		unsigned away_ms;
	} cases[] = {
		{"blocking, reader away", false, 400},
		{"non-blocking, reader away", true, 400},
		{"non-blocking, reader away for 3 s", true, 3000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		run_opts o;
		o.nonblock = c.nonblock;
		o.away_ms = c.away_ms;
		outcome r = run(big().args, o);
		expect_output(r, big().out, SIZE_MAX, nullptr);
		EXPECT_TRUE(r.wait.waiting) << "the tool did not have to wait";
		expect_asleep(r, true, c.away_ms);
	}
}

// A descriptor limit of 0 makes poll fail in the wait: the tool sleeps instead.
TEST(Cli, WaitSleepsWithoutDescriptors)
{
	if (on_windows())
		GTEST_SKIP() << "Windows has no descriptor limit";
	run_opts o;
	o.nonblock = true;
	o.away_ms = 400;
	o.lower_nofile = true;
	outcome r = run(big().args, o);
	expect_output(r, big().out, SIZE_MAX, nullptr);
	EXPECT_TRUE(r.wait.waiting) << "the tool did not have to wait";
	expect_asleep(r, false, 400);
}

// The same with faults that poll or a write bring, through the preloaded
// library or the Windows fault shim.
enum { wait_fault_rows = 7 };

class WaitSleepsUnderFaults : public testing::TestWithParam<int>
{
};

TEST_P(WaitSleepsUnderFaults, Row)
{
	const size_t at = 10000;
	const struct {
		const char *name;
		unsigned away_ms;
		std::vector<std::string> faults;
		size_t prefix;   /* SIZE_MAX for the whole output and status 0 */
		bool on_windows; /* which has no poll */
	} cases[] = {
		{"poll fails for good, EINVAL", 400, {"PELMARK_POLL_FAIL=22"}, SIZE_MAX, false},
		{"poll fails for good, ENOMEM", 400, {"PELMARK_POLL_FAIL=12"}, SIZE_MAX, false},
		{"poll fails once", 400, {"PELMARK_POLL_FAIL=22:1"}, SIZE_MAX, false},
		{"takes nothing for 400 ms",
		 0,
		 {"PELMARK_WRITE_FAIL=10000:11:400ms"},
		 SIZE_MAX,
		 true},
		{"takes nothing 15 times", 0, {"PELMARK_WRITE_FAIL=10000:0:15"}, SIZE_MAX, true},
		{"takes nothing ever", 0, {"PELMARK_WRITE_FAIL=10000:0"}, at, true},
		{"takes nothing ever, poll failing",
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0", "PELMARK_POLL_FAIL=22"},
		 at,
		 false},
	};
	static_assert(sizeof cases / sizeof cases[0] == wait_fault_rows);
	const auto &c = cases[GetParam()];
	SCOPED_TRACE(c.name);
	if (!runs_here(c.on_windows, c.name))
		GTEST_SKIP() << "not on Windows";
	run_opts o;
	o.nonblock = c.away_ms > 0;
	o.away_ms = c.away_ms;
	if (c.away_ms == 0)
		o.watch_at = at;
	if (!with_faults(o, c.faults))
		GTEST_SKIP() << "the binary can take no fault";
	outcome r = run(big().args, o);
	expect_output(r, big().out, c.prefix, "Input/output error");
	if (c.away_ms > 0)
		EXPECT_TRUE(r.wait.waiting) << "the tool did not have to wait";
	else
		EXPECT_GE(r.wait.wall_ms, 300) << "the tool did not wait";
	expect_asleep(r, c.faults[0] == "PELMARK_POLL_FAIL=22:1", c.away_ms);
}

INSTANTIATE_TEST_SUITE_P(Cli, WaitSleepsUnderFaults, testing::Range(0, int{wait_fault_rows}));

// What the write path does, call by call, as the preloaded library traces
// it: one write a block; while a write would block, a poll of a second at
// a time and no sleep where poll works; the counts of stalls and of writes
// that take nothing start again after progress; sleeps of 1 ms doubling to
// 32 ms where poll fails or said ready to a write that took nothing, each
// sleep once, and sixteen writes in a row that take nothing end the output.
enum { write_path_rows = 14 };

class WritePath : public testing::TestWithParam<int>
{
};

TEST_P(WritePath, Row)
{
	if (on_windows())
		GTEST_SKIP() << "Windows has no poll; its wait is a sleep alone";
	const size_t blocks = (big().out.size() + 65535) / 65536;
	const std::string nothing_polled = "z pf1000 s1 z pf1000 s2 z pf1000 s4 z pf1000 s8 "
					   "z pf1000 s16 (z pf1000 s32 ){10}z ";
	const std::string nothing_ready = "z pr1000 z s2 z s4 z s8 z s16 (z s32 ){10}z ";
	const struct {
		const char *name;
		out_to where;
		bool nonblock;
		unsigned away_ms;
		std::vector<std::string> faults;
		size_t prefix; /* SIZE_MAX for the whole output and status 0 */
		std::string trace;
	} cases[] = {
		{"a file",
		 out_to::file,
		 false,
		 0,
		 {},
		 SIZE_MAX,
		 "(w ){" + std::to_string(blocks) + "}"},
		{"reader away", out_to::pipe, true, 400, {}, SIZE_MAX, "((w )+|a pr1000 )+"},
		{"reader away for 3 s",
		 out_to::pipe,
		 true,
		 3000,
		 {},
		 SIZE_MAX,
		 "(w )+a (pt1000 a ){2,3}pr1000 ((w )+|a pr1000 )+"},
		{"would block, spread",
		 out_to::pipe,
		 true,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:11:40:spread"},
		 SIZE_MAX,
		 "(w )+(a pr1000 (w )+)+"},
		{"takes nothing, spread",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0:40:spread"},
		 SIZE_MAX,
		 "(w )+(z pr1000 (w )+){40}"},
		{"takes nothing ever",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0"},
		 10000,
		 "(w )+" + nothing_ready},
		{"takes nothing ever, poll failing",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0", "PELMARK_POLL_FAIL=22"},
		 10000,
		 "(w )+" + nothing_polled},
		/* A write that took nothing is not read by an errno left behind. */
		{"takes nothing ever, poll failing with EINTR",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0", "PELMARK_POLL_FAIL=4"},
		 10000,
		 "(w )+" + nothing_polled},
		{"takes nothing ever, poll failing with EAGAIN",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0", "PELMARK_POLL_FAIL=11"},
		 10000,
		 "(w )+" + nothing_polled},
		/* An interrupted sleep goes on for the time left, a failed one not. */
		{"takes nothing ever, a sleep interrupted",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0", "PELMARK_POLL_FAIL=22", "PELMARK_SLEEP_FAIL=4:1"},
		 10000,
		 "(w )+z pf1000 s1 s1 " + nothing_polled.substr(12)},
		{"takes nothing ever, sleeps failing",
		 out_to::pipe,
		 false,
		 0,
		 {"PELMARK_WRITE_FAIL=10000:0", "PELMARK_POLL_FAIL=22", "PELMARK_SLEEP_FAIL=22"},
		 10000,
		 "(w )+" + nothing_polled},
		/* A sleep that ends is not taken again for poll's EINTR. */
		{"poll fails for good with EINTR",
		 out_to::pipe,
		 true,
		 400,
		 {"PELMARK_POLL_FAIL=4"},
		 SIZE_MAX,
		 "((w )+|a pf1000 s1 (a pf1000 s2 (a pf1000 s4 (a pf1000 s8 (a pf1000 s16 "
		 "(a pf1000 s32 )*)?)?)?)?)+"},
		{"poll fails once",
		 out_to::pipe,
		 true,
		 400,
		 {"PELMARK_POLL_FAIL=22:1"},
		 SIZE_MAX,
		 "(w )+a pf1000 s1 ((w )+|a pr1000 )+"},
		{"poll fails for good",
		 out_to::pipe,
		 true,
		 400,
		 {"PELMARK_POLL_FAIL=22"},
		 SIZE_MAX,
		 "((w )+|a pf1000 s1 (a pf1000 s2 (a pf1000 s4 (a pf1000 s8 (a pf1000 s16 "
		 "(a pf1000 s32 )*)?)?)?)?)+"},
	};
	static_assert(sizeof cases / sizeof cases[0] == write_path_rows);
	const auto &c = cases[GetParam()];
	SCOPED_TRACE(c.name);
	run_opts o;
	o.out = c.where;
	o.nonblock = c.nonblock;
	o.away_ms = c.away_ms;
	o.trace = true;
	o.deadline_s = under_valgrind() ? 120 : 30;
	if (!with_faults(o, c.faults))
		GTEST_SKIP() << "the binary can take no fault";
	outcome r = run(big().args, o);
	EXPECT_FALSE(r.killed);
	expect_output(r, big().out, c.prefix, "Input/output error");
	/* Short, or the pattern below would take the stack: a byte a write, say. */
	ASSERT_LE(r.trace.size(), 4096u) << r.trace.substr(0, 200);
	EXPECT_TRUE(std::regex_match(r.trace, std::regex(c.trace))) << r.trace;
}

INSTANTIATE_TEST_SUITE_P(Cli, WritePath, testing::Range(0, int{write_path_rows}));

// A block is 64 KiB, each written with one call: five blocks' worth of
// output to a file takes five writes.
TEST(Cli, OneWriteABlock)
{
	if (on_windows())
		GTEST_SKIP() << "the trace is the preloaded library's";
	run_opts o;
	o.out = out_to::file;
	o.trace = true;
	if (!with_faults(o, {}))
		GTEST_SKIP() << "the binary can take no fault";
	/* "G21", "G90" and 65534 times "G20", each with its "\r\n". */
	outcome r = run({"-" + std::string(65534, 'i')}, o);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	ASSERT_EQ(r.out.size(), 5u * 65536);
	EXPECT_EQ(r.trace, "w w w w w ");
}

// A line of standard error of up to 4 KiB goes out in one write, which a
// pipe takes whole or not at all, so that another writer to the same pipe
// cannot cut into it: here a synopsis of exactly 4,096 bytes, then the
// rows.
TEST(Cli, StderrLineInOneWrite)
{
	if (on_windows())
		GTEST_SKIP() << "the trace is the preloaded library's";
	if (!argv0_handed())
		GTEST_SKIP() << "the name is the runner's";
	const std::string name(4096 - strlen(help_synopsis), 'n');
	run_opts o;
	o.argv0 = name.c_str();
	o.trace = true;
	if (!with_faults(o, {"PELMARK_WRITE_FD=2"}))
		GTEST_SKIP() << "the binary can take no fault";
	outcome r = run({}, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, help_err(name));
	EXPECT_EQ(r.trace, "w w ");
}

} // namespace
