/* SPDX-License-Identifier: MIT */
// Runs the built tool and compares its streams as bytes, and its status: a
// reader that leaves, write faults, faults of the C library, and Windows
// own pipes and errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>

#include "cli.h"
#include "help_text.h"
#include "texts.h"

namespace
{

// A reader that leaves early has an exact prefix, and the tool says it
// failed: short lines and long ones, blocking and not, each reader's
// limit (-1 for half the output) a row of its own.
struct early_reader {
	bool long_line, nonblock;
	long limit;
};

void
PrintTo(const early_reader &c, std::ostream *os)
{
	*os << (c.long_line ? "a long line, " : "short lines, ")
	    << (c.nonblock ? "non-blocking, " : "blocking, ") << c.limit;
}

class ReaderLeavesEarly : public testing::TestWithParam<early_reader>
{
};

TEST_P(ReaderLeavesEarly, ExactPrefix)
{
	const early_reader &c = GetParam();
	if (c.long_line && on_windows())
		GTEST_SKIP() << "a Windows command line is shorter than a block";
	const big_run &in = c.long_line ? long_line() : big();
	size_t limit = c.limit < 0 ? in.out.size() / 2 : static_cast<size_t>(c.limit);
	run_opts o;
	o.nonblock = c.nonblock;
	o.ignore_sigpipe = true;
	o.read_chunk = 8192;
	o.read_pause_us = 100;
	o.read_limit = limit;
	outcome r = run(in.args, o);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, write_error("Broken pipe"));
	EXPECT_EQ(r.out.size(), limit);
	EXPECT_TRUE(in.out.compare(0, r.out.size(), r.out) == 0);
}

std::vector<early_reader>
early_readers()
{
	std::vector<early_reader> all;
	for (bool long_line : {false, true})
		for (bool nonblock : {false, true})
			for (long limit : {0L, 10L, 65536L, long_line ? 140000L : -1L})
				all.push_back({long_line, nonblock, limit});
	return all;
}

INSTANTIATE_TEST_SUITE_P(Cli, ReaderLeavesEarly, testing::ValuesIn(early_readers()),
			 [](const testing::TestParamInfo<early_reader> &i) {
				 return std::string(i.param.long_line ? "long_" : "short_") +
					(i.param.nonblock ? "nonblocking_" : "blocking_") +
					(i.param.limit < 0 ? "half"
							   : std::to_string(i.param.limit));
			 });

// A failed write ends the output there, even when the next write would
// have gone through; an interrupted or would-block write is only retried,
// and so are a few that take nothing.  A close that fails is reported too.
struct write_fault {
	const char *fault; /* PELMARK_WRITE_FAIL's byte:errno[:count], or the close's */
	const big_run &(*in)();
	size_t prefix; /* whole for the whole output and status 0 */
	const char *reason;
	/* Windows has no interrupted write, and a short command line. */
	bool on_windows;
	bool nonblock = false;
};

const size_t whole = SIZE_MAX, all_then_fail = SIZE_MAX - 1;

void
PrintTo(const write_fault &c, std::ostream *os)
{
	*os << c.fault << (c.nonblock ? " non-blocking" : " blocking");
}

class WriteFaults : public testing::TestWithParam<write_fault>
{
};

TEST_P(WriteFaults, WholeOrExactPrefix)
{
	const write_fault &c = GetParam();
	if (on_windows() && !c.on_windows)
		GTEST_SKIP() << "not on Windows";
	run_opts o;
	o.nonblock = c.nonblock;
	std::string f = c.fault;
	if (!with_faults(o, {f.rfind("close:", 0) == 0 ? "PELMARK_CLOSE_FAIL=" + f.substr(6)
						       : "PELMARK_WRITE_FAIL=" + f}))
		GTEST_SKIP() << "the binary can take no fault";
	const big_run &in = c.in();
	expect_output(run(in.args, o), in.out, c.prefix == all_then_fail ? in.out.size() : c.prefix,
		      c.reason);
}

std::vector<write_fault>
both_modes(std::vector<write_fault> table)
{
	std::vector<write_fault> all;
	for (auto r : table)
		for (bool nonblock : {false, true}) {
			r.nonblock = nonblock;
			all.push_back(r);
		}
	return all;
}

INSTANTIATE_TEST_SUITE_P(
	Cli, WriteFaults,
	testing::ValuesIn(both_modes({
		{"0:5", big, 0, "Input/output error", true},
		{"0:5:once", big, 0, "Input/output error", true},
		{"10:5:once", big, 10, "Input/output error", true},
		{"65536:28:once", big, 65536, "No space left on device", true},
		{"100001:32:once", big, 100001, "Broken pipe", true},
		{"70000:28:once", long_line, 70000, "No space left on device", false},
		{"65537:4:once", big, whole, nullptr, false},
		{"65537:11:once", big, whole, nullptr, true},
		{"70000:11:once", long_line, whole, nullptr, false},
		{"65537:11:8", big, whole, nullptr, true},
		/* A full pipe is waited out for the very last byte too. */
		{"14:11:once", tiny, whole, nullptr, true},
		{"10:0:once", big, whole, nullptr, true},
		{"10:0:15", big, whole, nullptr, true},
		/* The bound counts from the very first write. */
		{"0:0:15", big, whole, nullptr, true},
		{"10:0:16", big, 10, "Input/output error", true},
		{"65537:0", big, 65537, "Input/output error", true},
		/* A failure with no reason is the device's. */
		{"10:-1:once", big, 10, "Input/output error", false},
		{"10:13:once", big, 10, "Permission denied", true},
		{"10:9:once", big, 10, "Bad file descriptor", true},
		{"close:5", big, all_then_fail, "Input/output error", true},
		/* An interrupted close has closed the descriptor all the same. */
		{"close:4", big, whole, nullptr, true},
	})),
	[](const testing::TestParamInfo<write_fault> &i) {
		std::string n = i.param.fault;
		std::replace_if(
			n.begin(), n.end(),
			[](char ch) { return !isalnum(static_cast<unsigned char>(ch)); }, '_');
		return n + (i.param.nonblock ? "_nonblocking" : "_blocking");
	});

// The C library failing under the tool, as it may for want of memory: the
// run is refused as out of memory, and nothing reaches standard output.
TEST(Cli, LibraryFaults)
{
	const struct {
		const char *name;
		std::vector<std::string> args;
		const char *fault;
	} cases[] = {
		{"a line's first formatting", {"-s", "5"}, "PELMARK_FORMAT_FAIL=1"},
		{"a line's second formatting", {"-s", "5"}, "PELMARK_FORMAT_FAIL=2"},
		{"a later line's formatting", {"-s", "5", "-l", "1,2,3"}, "PELMARK_FORMAT_FAIL=4"},
	};
	if (on_windows())
		GTEST_SKIP() << "the preloaded library's faults; Windows has its own test";
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		run_opts o;
		if (!with_faults(o, {c.fault}))
			GTEST_SKIP() << "the binary can take no fault";
		outcome r = run(c.args, o);
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, out_of_memory);
	}
}

// A parent may hand the tool a pipe in PIPE_NOWAIT mode, which takes
// nothing when it is full: the tool waits for its reader all the same, even
// one that stays away for a while, and stops at once when the reader has
// gone.  So it does when it cannot learn the pipe's mode: the server end
// of an outbound pipe may not read its own state, and the fault shim can
// refuse the query too.
TEST(Cli, NoWaitPipeWin)
{
	const char *winpipe = getenv("PELMARK_WINPIPE");
	if (!on_windows() || winpipe == nullptr || *winpipe == '\0')
		GTEST_SKIP() << "for Windows, whose pipes have a no-wait mode";
	for (bool outbound : {false, true})
		for (size_t limit :
		     {SIZE_MAX, size_t{0}, size_t{10}, size_t{4096}, size_t{50000}}) {
			SCOPED_TRACE(
				std::string(outbound ? "server end, " : "client end, ") +
				(limit == SIZE_MAX ? "the whole output" : std::to_string(limit)));
			run_opts o;
			o.bin = winpipe;
			std::vector<std::string> args = {
				(limit == SIZE_MAX ? "all:1000" : std::to_string(limit) + ":0") +
					(outbound ? ":o" : ""),
				tool_name()};
			args.insert(args.end(), big().args.begin(), big().args.end());
			expect_output(run(args, o), big().out, limit, "Broken pipe");
		}

	run_opts o;
	o.watch_at = 10000;
	if (!with_faults(o, {"PELMARK_WRITE_FAIL=10000:11:400ms", "PELMARK_PIPE_STATE_DENIED=1"}))
		GTEST_SKIP() << "the binary can take no fault";
	outcome r = run(big().args, o);
	expect_output(r, big().out, SIZE_MAX, nullptr);
	EXPECT_GE(r.wait.wall_ms, 300) << "the tool did not wait";
}

// A reader of a no-wait pipe that stays away for a minute costs the tool
// some two rounds a second after the first second and next to no CPU, and
// is served within half a second of its return.
TEST(Cli, NoWaitPipeCostWin)
{
	const char *winpipe = getenv("PELMARK_WINPIPE");
	const char *faults = getenv("PELMARK_FAULTS_BIN");
	if (!on_windows() || winpipe == nullptr || *winpipe == '\0' || faults == nullptr ||
	    *faults == '\0')
		GTEST_SKIP() << "for Windows, whose pipes have a no-wait mode";
	const unsigned away_s = 60;
	run_opts o;
	o.bin = winpipe;
	o.trace = true;
	o.deadline_s = away_s + 120;
	std::vector<std::string> args = {"all:" + std::to_string(away_s * 1000) + ":ft",
					 windows_path(faults)};
	args.insert(args.end(), big().args.begin(), big().args.end());
	outcome r = run(args, o);
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.out == big().out) << r.out.size() << " of " << big().out.size();
	std::smatch told, traced;
	ASSERT_TRUE(std::regex_match(r.err, told,
				     std::regex("winpipe: served ([0-9]+) ms after the reader "
						"came back\r?\n")))
		<< r.err;
	ASSERT_TRUE(std::regex_match(r.trace, traced, std::regex("z([0-9]+) cpu([0-9.]+)\r?")))
		<< r.trace;
	long served = std::stol(told[1]), rounds = std::stol(traced[1]);
	double cpu = std::stod(traced[2]);
	printf("away %u s: %ld rounds, %.1f ms of CPU, served %ld ms after the return\n", away_s,
	       rounds, cpu, served);
	/* Ten rounds in the first second, then two a second, and a margin.
	 * Under wine a round's write costs some 0.15 ms and a minute of its
	 * sleeps alone 10 ms, which is also the clock's step. */
	EXPECT_LE(rounds, 10 + 2 * (away_s - 1) + 5);
	EXPECT_LE(cpu, 40);
	EXPECT_LE(served, 600);
}

// Runs that already fail keep their own diagnostic and status.
// Each error that Windows gives for a failed write, in the words of the
// error number it stands for.
TEST(Cli, WriteErrorsWin)
{
	if (!on_windows())
		GTEST_SKIP() << "Windows' own errors";
	const struct {
		unsigned code;
		const char *reason;
	} cases[] = {
		{5, "Permission denied"},         /* ERROR_ACCESS_DENIED */
		{6, "Bad file descriptor"},       /* ERROR_INVALID_HANDLE */
		{31, "Input/output error"},       /* ERROR_GEN_FAILURE, and any other */
		{39, "No space left on device"},  /* ERROR_HANDLE_DISK_FULL */
		{109, "Broken pipe"},             /* ERROR_BROKEN_PIPE */
		{112, "No space left on device"}, /* ERROR_DISK_FULL */
		{232, "Broken pipe"},             /* ERROR_NO_DATA */
		{233, "Broken pipe"},             /* ERROR_PIPE_NOT_CONNECTED */
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		run_opts o;
		if (!with_faults(o, {"PELMARK_WRITE_FAIL=10:5:once",
				     "PELMARK_WIN_ERROR=" + std::to_string(c.code)}))
			GTEST_SKIP() << "no fault shim";
		expect_output(run(big().args, o), big().out, 10, c.reason);
	}
}

// A file, or anything but a pipe, that takes nothing is failing: it is
// not waited for as a reader of a no-wait pipe would be.
TEST(Cli, FileTakesNothingWin)
{
	if (!on_windows())
		GTEST_SKIP() << "the Windows write path";
	run_opts o;
	o.out = out_to::file;
	if (!with_faults(o, {"PELMARK_WRITE_FAIL=10:0"}))
		GTEST_SKIP() << "no fault shim";
	expect_output(run(big().args, o), big().out, 10, "Input/output error");
}

// Started with no standard output at all, the tool says so.
TEST(Cli, NoStandardOutputWin)
{
	const char *winpipe = getenv("PELMARK_WINPIPE");
	if (!on_windows() || winpipe == nullptr || *winpipe == '\0')
		GTEST_SKIP() << "for Windows, with its pipe helper";
	run_opts o;
	o.bin = winpipe;
	std::vector<std::string> args = {"all:0:n", tool_name(), "-i"};
	outcome r = run(args, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, write_error("Bad file descriptor"));
}

// Every allocation of a Windows run, the formatting of a line and the
// reading of the wide command line, each failing in turn: the run says
// "Out of memory." and writes nothing, since each is needed.
TEST(Cli, OutOfMemoryWin)
{
	if (!on_windows())
		GTEST_SKIP() << "the Windows fault shim's";
	const std::vector<std::string> args = {"-i", "-s", "5", "-l", "1,2,3", "word"};
	const std::string count = temp_file("allocs");
	run_opts clean;
	if (!with_faults(clean, {"PELMARK_ALLOC_COUNT=" + count})) {
		unlink(count.c_str());
		GTEST_SKIP() << "no fault shim";
	}
	outcome r = run(args, clean);
	ASSERT_EQ(r.status, 0) << r.err;
	unsigned long total = 0;
	std::ifstream(count) >> total;
	unlink(count.c_str());
	/* The table of words and each of the seven, the list's five nodes and
	 * its two formatted lines, and what the runtime's formatting takes. */
	EXPECT_GE(total, 15u);
	std::vector<std::string> faults = {"PELMARK_ARGS_FAIL=1", "PELMARK_FORMAT_FAIL=1",
					   "PELMARK_FORMAT_FAIL=2", "PELMARK_FORMAT_FAIL=4"};
	for (unsigned long n = 1; n <= total; n++)
		faults.push_back("PELMARK_FAIL_AT=" + std::to_string(n));
	for (const auto &f : faults) {
		SCOPED_TRACE(f);
		run_opts o;
		with_faults(o, {f});
		r = run(args, o);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, out_of_memory);
	}
}

TEST(Cli, FailedRunToFullDisk)
{
	run_opts o;
	o.out = out_to::dev_full;
	outcome r = run({"-s", "x"}, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, text_of('s').diag);
	r = run({}, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, help_err());
}

// A reader that has gone away ends the tool by SIGPIPE, as with any filter.
TEST(Cli, BrokenPipe)
{
	run_opts o;
	o.out = out_to::broken_pipe;
	outcome r;
	if (!on_windows()) { /* which has no signals to end it */
		r = run({"-i"}, o);
		EXPECT_EQ(r.signal, SIGPIPE);
		EXPECT_EQ(r.err, "");
	}

	// Under a parent that ignores SIGPIPE the write fails, and says so.
	o.ignore_sigpipe = true;
	r = run({"-i"}, o);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "Error writing standard output: Broken pipe\n");
}

// Under a file-size limit the tool ends by SIGXFSZ at the limit, as a filter
// does, or where that is ignored says why; either way the file holds an
// exact prefix.
TEST(Cli, FileSizeLimit)
{
	if (on_windows())
		GTEST_SKIP() << "Windows has no file-size limit";
	for (bool ignore : {false, true}) {
		SCOPED_TRACE(ignore ? "ignored" : "default");
		if (!ignore && under_valgrind())
			continue; /* which raises the signal before the write that crosses */
		run_opts o;
		o.out = out_to::file;
		o.file_limit = 100000;
		o.ignore_sigxfsz = ignore;
		outcome r = run(big().args, o);
		EXPECT_EQ(r.signal, ignore ? 0 : SIGXFSZ);
		EXPECT_EQ(r.status, ignore ? 1 : -1);
		EXPECT_EQ(r.err, ignore ? write_error("File too large") : "");
		EXPECT_EQ(r.out.size(), 100000u);
		EXPECT_TRUE(big().out.compare(0, r.out.size(), r.out) == 0);
	}
}

} // namespace
