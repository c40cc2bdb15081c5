/* SPDX-License-Identifier: MIT */
#ifndef CLI_H
#define CLI_H
// What the end-to-end tests share (cli_common.cpp).
#include <cstddef>
#include <string>
#include <vector>

#include "run.h"

/* The help's paragraph, on standard output, and its rows, on standard error. */
extern const std::string paragraph, rows;

/* Standard error of a run refused with the help, naming the tool so. */
std::string help_err(const std::string &name = tool_name());

/*
 * The parser's line for an option letter refused (or, with missing, whose
 * argument is missing), in the words of the platform under test: glibc's,
 * musl's (PELMARK_LIBC=musl) or, on Windows, mingw-w64's.
 */
std::string parser_says(const std::string &name, const std::string &letter, bool missing = false);

/*
 * Holds the parser's line in the run r of the tool (args and o, the tool
 * named name) to the line that the C library's own parser writes for the
 * same words: the same bytes, the program's name apart where the library
 * names it otherwise.  A run that ended on an argument refused is not
 * compared, since the parser read no further.
 */
void expect_libc_line(const std::vector<std::string> &args, const run_opts &o, const outcome &r,
		      const std::string &name = tool_name());

/*
 * The message of an option without an argument (h aside); a letter it
 * does not know fails the test, naming it.
 */
std::string plain_message(char letter);

/* The start-up messages followed by the given ones, each ended by CR LF. */
std::string gc(std::vector<std::string> msgs);

/* A copy of the binary under test, by another name, in dir. */
std::string copy_of_tool(const char *dir, const std::string &name);

/* The wine path of a program of this machine. */
std::string windows_path(const std::string &p);

/* Whether a row of a table runs here; one left out on Windows is named. */
bool runs_here(bool on_windows_too, const char *name);

/* A command line and the whole output it gives. */
struct big_run {
	std::vector<std::string> args;
	std::string out;
};

/* Many speeds of different widths, so that a lost or spliced block shows. */
const big_run &big();
/* A run whose output is exactly n bytes. */
big_run sized(size_t n);
/* Fifteen bytes. */
const big_run &tiny();
/* Two lines longer than a block among short ones. */
const big_run &long_line();

/* The preloaded fault library, or "" where the tool cannot take one. */
extern const char *const faults_so;

/* Brings the faults named in env; false where the binary can take none. */
bool with_faults(run_opts &o, std::vector<std::string> env);

/* The diagnostic of a failed write, with its reason. */
std::string write_error(const char *reason);

/*
 * The whole output with status 0 or, where prefix is not SIZE_MAX, an
 * exact prefix of that many bytes with status 1 and the reason.
 */
void expect_output(const outcome &r, const std::string &want, size_t prefix, const char *reason);

/* The tool slept while it waited, and woke seldom where poll works. */
void expect_asleep(const outcome &r, bool poll_works, unsigned away_ms);

#endif
