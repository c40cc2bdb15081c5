/* SPDX-License-Identifier: MIT */
// Runs the built tool and compares its streams as bytes, and its status: a
// failed write, standard error, and what a socket, a terminal and a slow
// reader meet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli.h"
#include "help_text.h"

namespace
{

// A script must learn that its G-code never arrived, and why, in the same
// words whatever C library the tool was built with: these faults are real,
// and need no preloaded library, so a static binary meets them too.
TEST(Cli, OutputFailureIsReported)
{
	const std::string full = write_error("No space left on device");
	const std::string closed = write_error("Bad file descriptor");
	std::string many_i(20001, 'i');
	many_i[0] = '-';
	const struct {
		const char *name;
		out_to where;
		std::vector<std::string> args;
		std::string err;
		bool on_windows; /* no memfd, socket or terminal there, and a short command line */
	} cases[] = {
		{"full", out_to::dev_full, {"-i"}, full, true},
		{"full, help", out_to::dev_full, {"-h"}, help_err() + full, true},
		{"full, many blocks", out_to::dev_full, {many_i}, full, true},
		{"full, a line past a block", out_to::dev_full, long_line().args, full, false},
		{"closed", out_to::closed, {"-i"}, closed, true},
		{"closed, help", out_to::closed, {"-h"}, help_err() + closed, true},
		{"sealed", out_to::sealed, {"-i"}, write_error("Operation not permitted"), false},
		{"a datagram too long", out_to::dgram_socket, big().args,
		 write_error("Message too long"), false},
		{"a terminal hung up",
		 out_to::hung_pty,
		 {"-i"},
		 write_error("Input/output error"),
		 false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		if (!runs_here(c.on_windows, c.name))
			continue;
		run_opts o;
		o.out = c.where;
		outcome r = run(c.args, o);
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.out, "");
	}
}

// The same failures with standard error a full non-blocking pipe whose
// reader comes back once the tool waits: the line arrives whole.
TEST(Cli, OutputFailureIsReportedThroughFullStderr)
{
	if (on_windows())
		GTEST_SKIP() << "a non-blocking pipe is a POSIX one";
	for (const auto &[where, reason] : {std::pair{out_to::dev_full, "No space left on device"},
					    std::pair{out_to::closed, "Bad file descriptor"}}) {
		SCOPED_TRACE(reason);
		run_opts o;
		o.out = where;
		o.err_full = true;
		outcome r = run({"-h"}, o);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.err, help_err() + write_error(reason));
	}
}

// Both streams on one pipe, full and non-blocking as another program may
// have left a terminal's: the help still reads in its order, after what
// the pipe held.
TEST(Cli, HelpOnFullSharedPipe)
{
	if (on_windows())
		GTEST_SKIP() << "a non-blocking pipe is a POSIX one";
	run_opts o;
	o.out = out_to::shared_pipe;
	o.err_full = true;
	for (const auto &args : std::vector<std::vector<std::string>>{{"-h"}, {}}) {
		SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
		outcome r = run(args, o);
		EXPECT_EQ(r.status, args.empty() ? 1 : 0);
		EXPECT_EQ(r.out, tool_name() + help_synopsis + paragraph + rows);
	}
}

// A full non-blocking standard error with any room left, and a name of
// any length, past the tool's block and past the pipe: the parser's line
// and the help arrive whole and in order, never cut and joined.  On
// Windows a long name comes from a parent that names the tool so in its
// command line, which holds at most 32,767 characters.
TEST(Cli, ParserLineThroughAnyRoom)
{
	const char *winpipe = getenv("PELMARK_WINPIPE");
	bool long_names = on_windows() ? winpipe != nullptr && *winpipe != '\0' : argv0_handed();
	for (size_t len : {size_t{0}, size_t{20000}, size_t{70000}}) {
		if (len > 0 && (!long_names || (on_windows() && len > 30000)))
			continue;
		const std::string name = len > 0 ? std::string(len, 'n') : tool_name();
		for (size_t room : {size_t{0}, size_t{1}, size_t{50}, size_t{1000}, size_t{4095},
				    name.size(), name.size() + 20, size_t{65535}}) {
			for (const auto &[word, missing] : {std::pair{unknown_option(), false},
							    std::pair{std::string("-s"), true}}) {
				SCOPED_TRACE(std::to_string(len) + " " + std::to_string(room) +
					     " " + word);
				run_opts o;
				o.err_full = true;
				o.err_room = std::min<size_t>(room, 65535);
				std::vector<std::string> args = {word};
				if (len > 0 && on_windows()) {
					o.bin = winpipe;
					args = {"all:0:a", tool_name(), name, word};
				} else if (len > 0) {
					o.argv0 = name.c_str();
				}
				outcome r = run(args, o);
				EXPECT_EQ(r.status, 1);
				EXPECT_EQ(r.out, paragraph);
				EXPECT_TRUE(r.err == parser_says(name, word.substr(1), missing) +
							     help_err(name))
					<< r.err.substr(0, 200);
			}
		}
	}
}

// Standard error that cannot be written at all: a run that had something
// to say there (the help) does not end with status 0, a run with nothing
// to say there is not affected, and a run that fails keeps its status.
TEST(Cli, StderrFails)
{
	if (under_valgrind())
		GTEST_SKIP() << "valgrind needs its standard error";
	const struct {
		const char *name;
		err_to err;
		out_to out;
		std::vector<std::string> args;
		std::string want;
		int status;
	} cases[] = {
		{"help, full", err_to::dev_full, out_to::pipe, {"-h"}, paragraph, 1},
		{"help, closed", err_to::closed, out_to::pipe, {"-h"}, paragraph, 1},
		{"G-code, full", err_to::dev_full, out_to::pipe, {"-i"}, gc({"G20"}), 0},
		{"G-code, closed", err_to::closed, out_to::pipe, {"-i"}, gc({"G20"}), 0},
		{"a rejected argument", err_to::dev_full, out_to::pipe, {"-i", "-s", "x"}, "", 1},
		{"a refused option",
		 err_to::dev_full,
		 out_to::pipe,
		 {unknown_option()},
		 paragraph,
		 1},
		{"no arguments", err_to::closed, out_to::pipe, {}, paragraph, 1},
		{"standard output full too", err_to::dev_full, out_to::dev_full, {"-i"}, "", 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		run_opts o;
		o.err = c.err;
		o.out = c.out;
		outcome r = run(c.args, o);
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.out, c.want);
	}
}

// A write to standard error that fails ends what the run says there, even
// where the next write would go through, so no line is spliced or written
// twice; one that is interrupted, would block or takes nothing a few times
// is only tried again.
TEST(Cli, StderrWriteFaults)
{
	/* On Windows the faults come with a build of the tool of its own name. */
	const char *faults = getenv("PELMARK_FAULTS_BIN");
	const std::string help =
		help_err(on_windows() && faults != nullptr ? windows_path(faults) : tool_name());
	const struct {
		const char *fault;
		size_t prefix;   /* SIZE_MAX for the whole help and status 0 */
		bool on_windows; /* which has no interrupted write */
	} cases[] = {
		{"0:5", 0, true},
		{"10:5:once", 10, true},
		{"10:28:once", 10, true},
		{"10:11:8", SIZE_MAX, true},
		{"10:4:once", SIZE_MAX, false},
		{"10:0:15", SIZE_MAX, true},
		{"10:0:16", 10, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.fault);
		if (!runs_here(c.on_windows, c.fault))
			continue;
		run_opts o;
		if (!with_faults(o, {"PELMARK_WRITE_FD=2",
				     std::string("PELMARK_WRITE_FAIL=") + c.fault}))
			GTEST_SKIP() << "the binary can take no fault";
		outcome r = run({"-h"}, o);
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, c.prefix == SIZE_MAX ? 0 : 1);
		EXPECT_EQ(r.out, paragraph);
		EXPECT_EQ(r.err, help.substr(0, c.prefix));
	}
}

// Every number a failed write can bring, injected into the first write,
// reads as glibc words it, whatever C library the binary has: a known
// error in its words, any other as "Unknown error N".  An interrupted or
// would-block write is only tried again.
TEST(Cli, EveryReason)
{
	const char *runner = getenv("PELMARK_RUNNER");
	if (on_windows() || under_valgrind() || (runner != nullptr && *runner != '\0'))
		GTEST_SKIP() << "strace sees the tool's own system calls only when it runs here";
	const char *strace = "/usr/bin/strace";
	if (access(strace, X_OK) != 0)
		GTEST_SKIP() << "no strace";
	std::vector<int> errs;
	for (int e = 1; e <= 140; e++)
		errs.push_back(e);
	errs.insert(errs.end(), {200, 512, 4095});
	for (int e : errs) {
		SCOPED_TRACE(e);
		run_opts o;
		o.bin = strace;
		o.env = {
			"ASAN_OPTIONS=detect_leaks=0"}; /* the leak check cannot run under ptrace */
		outcome r = run({"-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
				 "inject=write:error=" + std::to_string(e) + ":when=1", tool_path(),
				 "-i"},
				o);
		if (e == EINTR || e == EAGAIN) {
			expect_output(r, gc({"G20"}), SIZE_MAX, nullptr);
		} else {
			/* Copied at once: glibc frees an unknown error's text at its next call. */
			std::string reason = strerror(e);
			expect_output(r, gc({"G20"}), 0, reason.c_str());
		}
	}
}

// A non-blocking UNIX socket that is full, and whose reading side is shut
// while the tool waits: poll never says so, but the next write fails at
// once.  The tool must try it within a second or so, and end with an exact
// prefix, asleep until then.
TEST(Cli, HalfShutSocket)
{
	if (on_windows())
		GTEST_SKIP() << "Windows has no UNIX socket for standard output";
	for (out_to where : {out_to::stream_socket, out_to::seqpacket_socket})
		for (shut how : {shut::peer_reads, shut::holder_writes}) {
			SCOPED_TRACE(std::string(where == out_to::stream_socket ? "stream, "
										: "seqpacket, ") +
				     (how == shut::peer_reads ? "the peer shuts reading"
							      : "a holder shuts writing"));
			run_opts o;
			o.out = where;
			o.nonblock = true;
			o.shutdown = how;
			o.ignore_sigpipe = true;
			o.deadline_s = 30;
			outcome r = run(big().args, o);
			EXPECT_FALSE(r.killed) << "the tool never saw the socket shut";
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(r.err, write_error("Broken pipe"));
			EXPECT_GT(r.out.size(), 0u);
			EXPECT_LT(r.out.size(), big().out.size());
			EXPECT_TRUE(big().out.compare(0, r.out.size(), r.out) == 0);
			/* A second's poll, and a margin for a loaded machine or valgrind. */
			EXPECT_LE(r.wait.wall_ms, under_valgrind() ? 6000 : 3000);
			printf("ended %.0f ms after the shut, with %.1f ms of CPU\n",
			       r.wait.wall_ms, r.wait.cpu_ms);
			EXPECT_LE(r.wait.cpu_ms, 10 + r.wait.wall_ms * 0.05);
		}
}

// On a terminal that holds both streams, the help reads in its order:
// synopsis, paragraph, rows, after the parser's line where there is one.
TEST(Cli, HelpOnTerminal)
{
	if (on_windows())
		GTEST_SKIP() << "Windows has no pseudo-terminal to run the tool on";
	const std::string help = tool_name() + help_synopsis + paragraph + rows;
	for (const auto &args :
	     std::vector<std::vector<std::string>>{{"-h"}, {}, {unknown_option()}}) {
		SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
		run_opts o;
		o.out = out_to::pty;
		outcome r = run(args, o);
		EXPECT_EQ(r.status, args == std::vector<std::string>{"-h"} ? 0 : 1);
		ASSERT_GE(r.out.size(), help.size()) << r.out;
		std::string before = r.out.substr(0, r.out.size() - help.size());
		EXPECT_EQ(r.out.substr(before.size()), help);
		if (args.empty() || args[0] == "-h")
			EXPECT_EQ(before, "");
		else
			EXPECT_EQ(before.rfind(tool_name() + ": ", 0), 0u) << before;
	}
}

// The reader gets it all, whatever the pipe's mode, whenever another holder
// changes it, whatever the other streams are, and one byte past a block.
TEST(Cli, SlowReader)
{
	const big_run just_past = sized(64 * 1024 + 1);
	const struct {
		const char *name;
		const big_run &in;
		bool nonblock, nonblock_later;
		in_from stdin_from;
		bool close_stderr;
	} cases[] = {
		{"blocking", big(), false, false, in_from::inherit, false},
		{"non-blocking", big(), true, false, in_from::inherit, false},
		{"made non-blocking mid-run", big(), false, true, in_from::inherit, false},
		{"a block and a byte", just_past, true, false, in_from::inherit, false},
		{"a line past a block", on_windows() ? big() : long_line(), true, false,
		 in_from::inherit, false},
		{"standard input a silent pipe", big(), true, false, in_from::silent_pipe, false},
		{"standard input closed", big(), false, false, in_from::closed, false},
		{"standard error closed", big(), true, false, in_from::inherit, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.close_stderr && under_valgrind())
			continue; /* valgrind needs its standard error */
		run_opts o;
		o.nonblock = c.nonblock;
		o.nonblock_later = c.nonblock_later;
		o.in = c.stdin_from;
		o.err = c.close_stderr ? err_to::closed : err_to::pipe;
		o.read_chunk = 4096;
		o.read_pause_us = 100;
		o.wait_full = true;
		outcome r = run(c.in.args, o);
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, "");
		EXPECT_TRUE(r.out == c.in.out) << r.out.size() << " of " << c.in.out.size();
	}
}

} // namespace
