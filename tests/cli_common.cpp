/* SPDX-License-Identifier: MIT */
// What the end-to-end tests share: the expected texts, the long runs, and
// the faults and checks of a run.
#include "cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "help_text.h"
#include "texts.h"

/* Built beside the tool, or named by PELMARK_LIBC_PARSER. */
#ifndef LIBC_PARSER
#define LIBC_PARSER ""
#endif

/* Built only where the tool can take a preloaded library. */
#ifndef FAULTS_SO
#define FAULTS_SO ""
#endif

const std::string paragraph = help_paragraph;
const std::string rows = help_rows;

std::string
help_err(const std::string &name)
{
	return name + help_synopsis + rows;
}

std::string
parser_says(const std::string &name, const std::string &letter, bool missing)
{
	const char *libc = getenv("PELMARK_LIBC");
	if (on_windows())
		return name +
		       (missing ? ": option requires an argument -- " : ": unknown option -- ") +
		       letter + "\n";
	if (libc != nullptr && strcmp(libc, "musl") == 0)
		return name +
		       (missing ? ": option requires an argument: " : ": unrecognized option: ") +
		       letter + "\n";
	return name + (missing ? ": option requires an argument -- '" : ": invalid option -- '") +
	       letter + "'\n";
}

namespace
{

/* What the C library's parser said of a command line, and how it named the program. */
struct libc_reading {
	std::string name, line;
	std::string last; /* its last line: the letter it ended on, or how it ended */
};

libc_reading
libc_reads(const std::vector<std::string> &args, const run_opts &tool, const std::string &name)
{
	const char *bin = getenv("PELMARK_LIBC_PARSER");
	run_opts o;
	o.bin = bin != nullptr && *bin != '\0' ? bin : LIBC_PARSER;
	o.posixly_correct = tool.posixly_correct;
	o.env = tool.env;
	if (argv0_handed())
		o.argv0 = name.c_str();
	outcome r = run(args, o);
	EXPECT_EQ(r.status, 0) << "the C library's parser did not run: " << r.err;
	libc_reading l;
	size_t eol = r.out.find('\n');
	l.name = r.out.substr(0, eol);
	std::string steps = eol == std::string::npos ? "" : r.out.substr(eol + 1);
	if (!steps.empty())
		steps.pop_back();
	l.last = steps.substr(steps.rfind('\n') + 1);
	l.line = r.err;
	return l;
}

/* The line without the name that begins it, or a note that it does not. */
std::string
after_name(const std::string &line, const std::string &name)
{
	if (line.empty())
		return "";
	if (line.compare(0, name.size(), name) != 0)
		return "[a line that does not begin with the name " + name + "] " + line;
	return line.substr(name.size());
}

} // namespace

void
expect_libc_line(const std::vector<std::string> &args, const run_opts &o, const outcome &r,
		 const std::string &name)
{
	std::string help = help_err(name), line;
	if (r.status == 0 && r.err.empty())
		line = "";
	else if (r.err.size() >= help.size() &&
		 r.err.compare(r.err.size() - help.size(), help.size(), help) == 0)
		line = r.err.substr(0, r.err.size() - help.size());
	else
		return;
	libc_reading l = libc_reads(args, o, name);
	/* The BSDs' parser ends the options on a "-" that ends a group, which
	 * the tool refuses: its words are those for another unknown letter. */
	if (l.last.compare(0, 6, "stuck ") == 0) {
		EXPECT_EQ(l.line, "") << l.last;
		l.line = libc_reads({unknown_option()}, o, name).line;
		size_t at = l.line.rfind(unknown_letter());
		if (at != std::string::npos)
			l.line[at] = '-';
	}
	/* Where the runtime hands the name on, it is the tool's, byte for
	 * byte; Windows' narrow argv[0] may spell a path otherwise. */
	if (argv0_handed()) {
		EXPECT_EQ(l.name, name);
	}
	EXPECT_EQ(after_name(line, name), after_name(l.line, l.name))
		<< "the tool's line is not the C library's";
}

std::string
plain_message(char letter)
{
	const option_text *t = find_text(letter);
	if (t != nullptr && *t->diag == '\0')
		return t->code;
	ADD_FAILURE() << "the tests know no message of the option -" << letter;
	return "";
}

// The start-up messages followed by the given ones.
std::string
gc(std::vector<std::string> msgs)
{
	msgs.insert(msgs.begin(), {"G21", "G90"});
	std::string s;
	for (const auto &m : msgs)
		s += m + "\r\n";
	return s;
}

// A copy of the binary under test, by another name, in dir.
std::string
copy_of_tool(const char *dir, const std::string &name)
{
	std::string copy = std::string(dir) + "/" + name;
	{
		std::ifstream in(tool_path(), std::ios::binary);
		std::ofstream out(copy, std::ios::binary);
		out << in.rdbuf();
	}
	chmod(copy.c_str(), 0755);
	return copy;
}

// The wine path of a program of this machine.
std::string
windows_path(const std::string &p)
{
	std::string w = "Z:" + p;
	std::replace(w.begin(), w.end(), '/', '\\');
	return w;
}

// Whether a row of a table runs here; one left out on Windows is named.
bool
runs_here(bool on_windows_too, const char *name)
{
	if (!on_windows() || on_windows_too)
		return true;
	printf("not on Windows: %s\n", name);
	return false;
}

// Many speeds, each a different width, so that a lost or spliced block
// shows; on Windows, whose command line is short, grouped letters in an
// order that never repeats within a block.
const big_run &
big()
{
	static const big_run b = [] {
		big_run r;
		std::vector<std::string> msgs;
		if (on_windows()) {
			std::string letters = help_letters(false);
			letters.erase(letters.find('h'), 1);
			for (int w = 0, i = 0; w < 10; w++) {
				std::string word = "-";
				for (int n = 0; n < 3000; n++, i++) {
					/* A hash of i, scaled to the letters. */
					uint64_t h = static_cast<uint32_t>(
						static_cast<unsigned>(i) * 2654435761u);
					auto k = static_cast<size_t>(h * letters.size() >> 32);
					word += letters[k];
					msgs.push_back(plain_message(letters[k]));
				}
				r.args.push_back(word);
			}
		} else {
			/* Well inside the 1 MiB of arguments of a 4 MiB stack limit. */
			for (int i = 0; i < 20000; i++) {
				std::string v = std::to_string(i * 7919 % 100003);
				r.args.insert(r.args.end(), {"-s", v});
				msgs.push_back("G1 F" + v);
			}
		}
		r.out = gc(msgs);
		return r;
	}();
	return b;
}

// A run whose output is exactly n bytes, from a short command line:
// inches again and again, then one speed.
big_run
sized(size_t n)
{
	size_t inches = (n - gc({}).size() - 6) / 5;
	std::string v(n - gc({}).size() - 6 - 5 * inches, '7');
	std::string letters(inches + 1, 'i');
	letters[0] = '-';
	std::vector<std::string> msgs(inches, "G20");
	msgs.push_back("G1 F" + v);
	return {{letters, "-s", v}, gc(msgs)};
}

// Fifteen bytes: "G21", "G90" and "G20".
const big_run &
tiny()
{
	static const big_run b = {{"-i"}, gc({"G20"})};
	return b;
}

// Two lines longer than the tool's 64 KiB block, among short ones, so that
// more than a pipe's worth follows each.  A Windows command line is shorter
// than a block.

const big_run &
long_line()
{
	static const big_run b = [] {
		std::string v(131071, '1'), w(131071, '2');
		for (size_t i = 0; i < v.size(); i += 7) {
			v[i] = static_cast<char>('0' + i % 10);
			w[i] = static_cast<char>('0' + i % 9);
		}
		return big_run{{"-i", "-s", v, "-r", "-s", w},
			       gc({"G20", "G1 F" + v, "G91", "G1 F" + w})};
	}();
	return b;
}

const char *const faults_so = FAULTS_SO;

// Brings the faults named in env: through the preloaded library, or on
// Windows through the tool built with its fault shim.  False where the
// binary under test can take neither.
bool
with_faults(run_opts &o, std::vector<std::string> env)
{
	if (on_windows()) {
		const char *bin = getenv("PELMARK_FAULTS_BIN");
		if (bin == nullptr || *bin == '\0')
			return false;
		o.bin = bin;
	} else if (*faults_so == '\0') {
		return false;
	} else {
		env.push_back(preload(faults_so));
	}
	o.env.insert(o.env.end(), env.begin(), env.end());
	return true;
}

std::string
write_error(const char *reason)
{
	return std::string("Error writing standard output: ") + reason + "\n";
}

// The whole output with status 0 or, where prefix is not SIZE_MAX, an
// exact prefix of that many bytes with status 1 and the reason.
void
expect_output(const outcome &r, const std::string &want, size_t prefix, const char *reason)
{
	EXPECT_EQ(r.signal, 0);
	if (prefix == SIZE_MAX) {
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, "");
		EXPECT_TRUE(r.out == want) << r.out.size() << " of " << want.size();
	} else {
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.err, write_error(reason));
		EXPECT_EQ(r.out.size(), prefix);
		EXPECT_TRUE(want.compare(0, r.out.size(), r.out) == 0);
	}
}

// A reader away: the tool sleeps, using next to no CPU, waking seldom
// where poll works, and gives the whole output in the end.
void
expect_asleep(const outcome &r, bool poll_works, unsigned away_ms)
{
	ASSERT_GE(r.wait.cpu_ms, 0) << "the tool's CPU time was not seen";
	/* A spin takes the whole watch; valgrind's work at its edges, a quarter. */
	double share = under_valgrind() ? 0.25 : 0.05;
	double limit = 10 + r.wait.wall_ms * share;
	printf("waited %.0f ms: %.1f ms of CPU (limit %.1f), %ld wake-ups\n", r.wait.wall_ms,
	       r.wait.cpu_ms, limit, r.wait.wakeups);
	EXPECT_LE(r.wait.cpu_ms, limit) << "over " << r.wait.wall_ms << " ms";
	/* A second's poll, the reader's return, and a margin for page faults. */
	if (poll_works && r.wait.wakeups >= 0) {
		EXPECT_LE(r.wait.wakeups, away_ms / 1000 + 5);
	}
}
