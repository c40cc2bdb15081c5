/* SPDX-License-Identifier: MIT */
// Runs the built tool and compares its streams as bytes, and its status: the
// names and the words, the parser's lines and the line ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli.h"
#include "help_text.h"
#include "texts.h"

namespace
{

// The synopsis names the tool exactly as it was invoked.
TEST(Cli, InvocationNameAsGiven)
{
	if (!argv0_handed())
		GTEST_SKIP() << "valgrind or wine sets the program's argv[0]";
	for (const char *name : {"./bin/pelmark.exe", "", "pm"}) {
		SCOPED_TRACE(name);
		run_opts o;
		o.argv0 = name;
		outcome r = run({"-h"}, o);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.out, paragraph);
		EXPECT_EQ(r.err, help_err(name));
	}
}

// The parser's line and the usage line name the program with the same
// bytes, here a name that is not ASCII, in a folder of its own.
TEST(Cli, OneNameInEveryLine)
{
	const std::string dir = temp_dir("name");
	std::string copy =
		copy_of_tool(dir.c_str(), on_windows() ? "p\xc3\xa9lmark.exe" : "p\xc3\xa9lmark");
	run_opts o;
	o.bin = copy.c_str();
	outcome r = run({unknown_option()}, o);
	unlink(copy.c_str());
	rmdir(dir.c_str());
	EXPECT_EQ(r.status, 1);
	size_t usage = r.err.find(help_synopsis);
	size_t first = r.err.find('\n');
	ASSERT_NE(usage, std::string::npos) << r.err;
	std::string name = r.err.substr(first + 1, usage - first - 1);
	EXPECT_NE(name.find("p\xc3\xa9lmark"), std::string::npos) << name;
	EXPECT_EQ(r.err.compare(0, name.size() + 1, name + ":"), 0) << r.err;
}

// Windows makes main's narrow words from the command line in the ANSI code
// page: a full-width quote becomes a real one and joins two words.  The
// tool reads the words as typed all the same, and refuses the look-alikes.
TEST(Cli, WideWordsWin)
{
	const char *winargv = getenv("PELMARK_WINARGV");
	if (!on_windows() || winargv == nullptr || *winargv == '\0')
		GTEST_SKIP() << "for Windows, with its runtime's narrow words";
	const struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{{"-s", "\xef\xbc\x91", "-i",
		  "\xef\xbc\x82"
		  "a",
		  "b\xef\xbc\x82"},
		 text_of('s').diag},
		{{"-z", "\xef\xbd\x98", "\xef\xbc\x82", "\xef\xbc\x82"}, text_of('z').diag},
		{{"-e", "\xef\xbd\x8f\xef\xbd\x8e", "-i",
		  "\xef\xbc\x82"
		  "a",
		  "b\xef\xbc\x82"},
		 text_of('e').diag},
		{{"-l", "1,2,3", "-i", "\xef\xbc\x82-r", "\xef\xbc\x82"}, ""},
		/* Three words, where the narrow ones are two: the last is read too. */
		{{"\xef\xbc\x82"
		  "a",
		  "b\xef\xbc\x82", "-l", "1,2,3", "-i"},
		 ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args[0] + " " + c.args[1]);
		run_opts o;
		o.bin = winargv;
		outcome r = run(c.args, o);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
		EXPECT_EQ(r.out, c.err.empty() ? gc({"G1 X1 Y2 Z3 ", "G20"}) : "");
	}
}

// The words of the command line are converted into blocks of their own:
// under wine's heap check, a write past a block shows on standard error.
TEST(Cli, WordsWithinTheirBlocksWin)
{
	if (!on_windows())
		GTEST_SKIP() << "for Windows, whose start converts the wide command line";
	const std::string dir = temp_dir("heap");
	std::string copy = copy_of_tool(dir.c_str(), "pelmark-heap.exe");
	const struct {
		std::vector<std::string> args;
		std::string out;
	} cases[] = {
		{{"-i", ""}, gc({"G20"})},
		{{"", "", "-s", "5", ""}, gc({"G1 F5"})},
		{{"-z", "x\xc3\xa9", "\xef\xbc\x91", "-s", std::string(3000, '7')},
		 gc({"G1 X-999 ", "G92 X0 ", "G1 F" + std::string(3000, '7')})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args[0]);
		run_opts o;
		o.bin = copy.c_str();
		outcome r = run(c.args, o);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.out, c.out);
	}
	unlink(copy.c_str());
	rmdir(dir.c_str());
}

// The words arrive as typed: no pattern in them is matched against the
// files of the folder the tool runs in, as some C runtimes would on
// Windows.
TEST(Cli, WordsAsTyped)
{
	const std::string dir = temp_dir("glob");
	const std::string file = dir + "/on";
	std::ofstream(file).put('\n');
	for (const char *word : {"o?", "o*", "[o]n"}) {
		SCOPED_TRACE(word);
		run_opts o;
		o.cwd = dir.c_str();
		outcome r = run({"-e", word}, o);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, text_of('e').diag);
	}
	unlink(file.c_str());
	rmdir(dir.c_str());
}

// The parser names the program and the letter in one line of its own
// wording, then the help text follows.
struct parser_case {
	const char *name;
	std::vector<std::string> args;
	std::string letter;   /* the letter the line names */
	bool missing = false; /* its argument is missing */
};

void
PrintTo(const parser_case &c, std::ostream *os)
{
	*os << c.name;
}

class Parser : public testing::TestWithParam<parser_case>
{
};

/* The parser's line, which the help text follows. */
std::string
parser_line(const outcome &r)
{
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, paragraph);
	std::string help = help_err();
	EXPECT_GE(r.err.size(), help.size());
	if (r.err.size() < help.size())
		return r.err;
	EXPECT_EQ(r.err.substr(r.err.size() - help.size()), help);
	return r.err.substr(0, r.err.size() - help.size());
}

TEST_P(Parser, DiagnosticThenHelp)
{
	const parser_case &c = GetParam();
	outcome r = run(c.args);
	EXPECT_EQ(parser_line(r), parser_says(tool_name(), c.letter, c.missing));
	expect_libc_line(c.args, {}, r);
}

// Standard error full and non-blocking, its reader back once the tool
// waits: the parser's line arrives whole, then the help.
TEST_P(Parser, DiagnosticThenHelpThroughFullStderr)
{
	if (on_windows())
		GTEST_SKIP() << "a non-blocking pipe is a POSIX one";
	run_opts o;
	o.err_full = true;
	outcome r = run(GetParam().args, o);
	std::string diag = parser_line(r);
	EXPECT_EQ(diag, parser_line(run(GetParam().args)));
}

INSTANTIATE_TEST_SUITE_P(
	Parser, Parser,
	testing::ValuesIn(std::vector<parser_case>{
		{"unknown", {unknown_option()}, {unknown_letter()}},
		{"unknown_before_h", {unknown_option(), "-h"}, {unknown_letter()}},
		{"question_mark", {"-?"}, "?"},
		{"missing_arg", {"-s"}, "s", true},
		{"missing_arg_after_valid", {"-i", "-p", "1:2:3", "-z"}, "z", true},
		{"missing_arg_after_operand", {"foo", "-s"}, "s", true},
		{"unknown_after_operand", {"foo", unknown_option()}, {unknown_letter()}},
		/* There are no long options: the second "-" is the letter refused. */
		{"long_option", {"--help"}, "-"},
		{"long_known_letter", {"--i"}, "-"},
		{"long_argument_letter", {"--s"}, "-"},
		{"long_unknown_letter", {"--x"}, "-"},
		{"three_dashes", {"---i"}, "-"},
		/* A "-" that ends a group is a letter too, not the end of the options. */
		{"dash_ends_group", {"-m-", "-s", "5"}, "-"},
		{"dash_ends_long_group", {"-irm-", "x=1", "-d", "34.5"}, "-"},
		{"dash_after_argument", {"-z", "x", "-i-"}, "-"},
		{"colon", {"-:"}, ":"},
		/* ':' marks an argument in the option string, and is still no letter. */
		{"colon_after_letter", {"-i:"}, ":"},
		{"in_group", {"-i" + std::string(1, unknown_letter()) + "a"}, {unknown_letter()}},
		{"non_ascii", {"-\u00e9"}, "\xc3"},
	}),
	[](const testing::TestParamInfo<parser_case> &i) { return std::string(i.param.name); });

// With POSIXLY_CORRECT the first operand ends the options, whatever its value.
TEST(Cli, PosixlyCorrect)
{
	run_opts o;
	o.posixly_correct = true;
	outcome r = run({"foo", "-i"}, o);
	EXPECT_EQ(r.out, gc({}));
	EXPECT_EQ(r.status, 0);
	r = run({"-r", "foo", "-i"}, o);
	EXPECT_EQ(r.out, gc({"G91"}));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	// "-" alone is an operand too.
	r = run({"-r", "-", "-i"}, o);
	EXPECT_EQ(r.out, gc({"G91"}));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
}

// Only the variable of that very name counts, whatever its value, the
// empty one too; a name that begins or ends alike is another variable.
// On Windows a name is the same in any case, as glibc's reading would be
// if its names ignored case.
TEST(Cli, PosixlyCorrectByItsName)
{
	const struct {
		const char *var;
		bool counts;
	} rows[] = {
		// clang-format off
		{"POSIXLY_CORRECT=1",  true},
		{"POSIXLY_CORRECT=",   true},
		{"POSIXLY_CORRECT=0",  true},
		{"POSIXLY_CORRECTX=1", false},
		{"POSIXLY_CORRECT_=1", false},
		{"POSIXLY_CORRECT_=",  false},
		{"POSIXLY_CORREC=1",   false},
		{"XPOSIXLY_CORRECT=1", false},
		{"posixly_correctx=1", false},
		{"Posixly_CorrectX=",  false},
		{"posixly_correct=1",  on_windows()},
		{"Posixly_Correct=",   on_windows()},
		// clang-format on
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.var);
		run_opts o;
		o.env = {row.var};
		outcome r = run({"-s", "1", "foo", "-s", "2"}, o);
		EXPECT_EQ(r.out, row.counts ? gc({"G1 F1"}) : gc({"G1 F1", "G1 F2"}));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		std::vector<std::string> args = {"foo", "-i", unknown_option()};
		r = run(args, o);
		expect_libc_line(args, o, r);
		EXPECT_EQ(r.status, row.counts ? 0 : 1);
		EXPECT_EQ(r.out, row.counts ? gc({}) : paragraph);
		EXPECT_EQ(r.err,
			  row.counts ? ""
				     : parser_says(tool_name(), {unknown_letter()}) + help_err());
	}
}

// Every option the help names does what it is for, or refuses its
// argument: none is read and then passed over, as one would be that the
// driver's switch has no case for.
TEST(Cli, EveryOptionActs)
{
	for (const auto &o : help_options()) {
		std::vector<std::string> args = {std::string("-") + o.letter};
		if (!o.arg.empty())
			args.push_back(help_words(o).empty() ? "1" : help_words(o)[0]);
		SCOPED_TRACE(args[0]);
		outcome r = run(args);
		EXPECT_FALSE(r.status == 0 && r.out == gc({}) && r.err.empty())
			<< "the option was read and passed over";
	}
}

// Every line ends in CR LF, the last included, and nothing else is written.
TEST(Cli, LineEnds)
{
	outcome r = run({"-p", "1:2:", "-e", "off"});
	EXPECT_EQ(r.out, std::string("G21\r\nG90\r\nG0 X1 Y2 \r\nM103\r\n"));
}

} // namespace
