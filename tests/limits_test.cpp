/* SPDX-License-Identifier: MIT */
// Arguments at the kernel's limits, and every byte where an option letter goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cli.h"
#include "help_text.h"
#include "texts.h"

extern char **environ;

namespace
{

// A Windows command line holds at most 32,767 characters, the program's
// name and the spaces between words included.
const size_t windows_cmdline = 32767;

// The kernel takes at most 128 KiB for one argument, its NUL included.
size_t
max_arg_size()
{
	if (on_windows())
		return windows_cmdline - tool_name().size() - 20;
	return 128 * 1024 - 1;
}
const size_t max_arg = max_arg_size();

std::string
gc(const std::string &body)
{
	return "G21\r\nG90\r\n" + body;
}

std::string
repeat(const std::string &s, size_t n)
{
	std::string r;
	r.reserve(s.size() * n);
	for (size_t i = 0; i < n; i++)
		r += s;
	return r;
}

TEST(Limits, LargestSingleArgument)
{
	std::string digits(max_arg, '7');
	outcome r = run({"-s", digits});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc("G1 F" + digits + "\r\n"));

	std::string f(max_arg / 3 - 1, '5');
	std::string coords = f + ":" + f + ":" + f;
	ASSERT_LE(coords.size(), max_arg);
	r = run({"-l", coords});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc("G1 X" + f + " Y" + f + " Z" + f + " \r\n"));

	std::string axes(max_arg, '#');
	axes[max_arg - 1] = 'z';
	r = run({"-z", axes});
	EXPECT_EQ(r.out, gc("G1 Z-999\r\nG92 Z0\r\n"));

	r = run({"-e", std::string(max_arg, 'o')});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, text_of('e').diag);
}

// What a command line may hold after the tool's name: bytes of the kernel's
// argv (each word with its NUL and pointer), or Windows characters (each
// word with a space).
size_t
budget()
{
	if (on_windows())
		return windows_cmdline - tool_name().size() - 16;
	size_t env = 0;
	for (char **e = environ; *e != nullptr; e++)
		env += strlen(*e) + 1 + sizeof(char *);
	return static_cast<size_t>(sysconf(_SC_ARG_MAX)) - env - 4096 - strlen(tool_path()) -
	       200; /* valgrind's or an emulator's words */
}

// How many words of the given size fit in one command line.
size_t
words_that_fit(size_t word)
{
	return budget() / (word + 1 + (on_windows() ? 0 : sizeof(char *)));
}

// The tool's CPU time, which the machine's load does not change.
double
seconds(const std::vector<std::string> &args, outcome &r)
{
	r = run(args);
	return r.cpu_ms / 1000;
}

// The fullest command lines run whole, in time that grows with their size.
TEST(Limits, FullestCommandLines)
{
	size_t n = words_that_fit(2);
	std::vector<std::string> is(n, "-i");
	outcome r;
	double big = seconds(is, r);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc(repeat("G20\r\n", n)));
	std::vector<std::string> tenth(n / 10, "-i");
	double small = seconds(tenth, r);
	EXPECT_EQ(r.out, gc(repeat("G20\r\n", n / 10)));
	printf("%zu words -i: %.3f s; %zu words: %.3f s\n", n, big, n / 10, small);
	if (!under_valgrind()) {
		EXPECT_LT(big, 30 * small + 0.5);
	}

	size_t pairs = words_that_fit(5) / 2;
	std::vector<std::string> moves;
	for (size_t i = 0; i < pairs; i++) {
		moves.emplace_back("-p");
		moves.emplace_back("1:2:3");
	}
	r = run(moves);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc(repeat("G0 X1 Y2 Z3 \r\n", pairs)));

	/* Ten words that fill the line, each as long as the kernel takes one,
	 * whatever the stack limit makes of the line. */
	size_t size = std::min(max_arg, budget() / 10 - 1 - (on_windows() ? 0 : sizeof(char *)));
	size_t groups = words_that_fit(size);
	ASSERT_GE(groups, 10u);
	std::string word(size, 'r');
	word[0] = '-';
	r = run(std::vector<std::string>(groups, word));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc(repeat("G91\r\n", groups * (size - 1))));
	printf("%zu pairs -p 1:2:3; %zu words of %zu grouped options\n", pairs, groups, size);
}

// Each byte after "-", with exactly the outcome that the help's rows make
// of it: an option without an argument works and writes its messages, one
// with an argument misses it, "h" is the help, "-" ends the options (the
// word is "--"), and every other byte is refused in the parser's line.  A
// new option changes a byte's row here until the rows name it.
TEST(Limits, EveryByteAsOptionLetter)
{
	const std::string with = help_letters(true), without = help_letters(false);
	for (int b = 1; b < 256; b++) {
		char c = static_cast<char>(b);
		/* Windows' words come through UTF-16: a lone byte past ASCII is no character. */
		if (on_windows() && b >= 0x80)
			continue;
		SCOPED_TRACE("byte " + std::to_string(b));
		const std::string letter(1, c);
		outcome r = run({"-" + letter});
		ASSERT_EQ(r.signal, 0);
		if (c == '-') {
			EXPECT_EQ(r.status, 0);
			EXPECT_EQ(r.out, gc(""));
			EXPECT_EQ(r.err, "");
		} else if (c == 'h') {
			EXPECT_EQ(r.status, 0);
			EXPECT_EQ(r.out, paragraph);
			EXPECT_EQ(r.err, help_err());
		} else if (without.find(c) != std::string::npos) {
			EXPECT_EQ(r.status, 0);
			EXPECT_EQ(r.err, "");
			EXPECT_EQ(r.out, gc(plain_message(c) + "\r\n"));
		} else if (with.find(c) != std::string::npos) {
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(r.out, paragraph);
			EXPECT_EQ(r.err, parser_says(tool_name(), letter, true) + help_err());
		} else {
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(r.out, paragraph);
			EXPECT_EQ(r.err, parser_says(tool_name(), letter) + help_err());
		}
	}
}

TEST(Limits, EmptyAndOptionLikeArguments)
{
	outcome r = run({"", "-i", "", "-p", "", "x"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, bad_coords);
	r = run({"", "-i", "", "-d", "-h", "-e", "--", ""});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, text_of('d').diag);
	r = run({"-z", "-h", "-i"});
	EXPECT_EQ(r.err, text_of('z').diag);
	r = run({"-z", "-x", "-s", "--", "-i"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, text_of('s').diag);
	r = run({"-z", "-x", "-e", "-on", "", ""});
	EXPECT_EQ(r.err, text_of('e').diag);
	r = run({"", "-", "--", "-h"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc(""));
}

// Past the limit Windows refuses to start the tool: no G-code at all.
TEST(Limits, PastTheWindowsCommandLine)
{
	if (!on_windows())
		GTEST_SKIP() << "only Windows limits the whole command line";
	size_t n = words_that_fit(2);
	outcome r = run(std::vector<std::string>(n, "-i"));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, gc(repeat("G20\r\n", n)));
	r = run(std::vector<std::string>(n + 100, "-i"));
	EXPECT_NE(r.status, 0);
	EXPECT_EQ(r.out, "");
}

} // namespace
