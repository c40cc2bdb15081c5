/* SPDX-License-Identifier: MIT */
// Runs the built tool and compares its streams as bytes, and its status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>

#include "help_text.h"
#include "run.h"

/* Built only where the tool can take a preloaded library. */
#ifndef FAULTS_SO
#define FAULTS_SO ""
#endif

namespace
{

const std::string paragraph = help_paragraph;
const std::string rows = help_rows;

std::string
help_err(const std::string &name = tool_name())
{
	return name + help_synopsis + rows;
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

struct cli_case {
	const char *name;
	std::vector<std::string> args;
	std::string out;
	std::string err;
	int status;
};

void
PrintTo(const cli_case &c, std::ostream *os)
{
	*os << c.name;
}

class Cli : public testing::TestWithParam<cli_case>
{
};

TEST_P(Cli, Bytes)
{
	const cli_case &c = GetParam();
	outcome r = run(c.args);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, c.err);
}

// The same with standard error a full non-blocking pipe whose reader comes
// back once the tool waits: every diagnostic and the help arrive whole.
TEST_P(Cli, BytesThroughFullStderr)
{
	if (on_windows())
		GTEST_SKIP() << "a non-blocking pipe is a POSIX one";
	const cli_case &c = GetParam();
	run_opts o;
	o.err_full = true;
	outcome r = run(c.args, o);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, c.err);
}

std::string
case_name(const testing::TestParamInfo<cli_case> &i)
{
	return i.param.name;
}

#define CASES(suite, ...)                                                                          \
	INSTANTIATE_TEST_SUITE_P(suite, Cli,                                                       \
				 testing::ValuesIn(std::vector<cli_case>{__VA_ARGS__}), case_name)

const std::string nothing;

// The run walked through step by step in the description of the tool.
TEST(Cli, WorkedRun)
{
	outcome r = run({"-i", "-z", "xy", "-p", "10:20:", "-e", "on", "-d", "2"});
	EXPECT_EQ(r.out, "G21\r\nG90\r\nG20\r\nG1 X-999 Y-999 \r\nG92 X0 Y0 \r\n"
			 "G0 X10 Y20 \r\nM101\r\nG4 P2\r\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

CASES(Driver, {"operand_only", {"foo"}, gc({}), nothing, 0},
      {"double_dash_alone", {"--"}, gc({}), nothing, 0}, {"dash_alone", {"-"}, gc({}), nothing, 0},
      {"empty_word", {""}, gc({}), nothing, 0},
      {"mm_abs_repeated", {"-m", "-a"}, gc({"G21", "G90"}), nothing, 0},
      {"grouped", {"-iar"}, gc({"G20", "G90", "G91"}), nothing, 0},
      {"separate", {"-i", "-a", "-r"}, gc({"G20", "G90", "G91"}), nothing, 0},
      {"attached_arg", {"-s100"}, gc({"G1 F100"}), nothing, 0},
      {"detached_arg", {"-s", "100"}, gc({"G1 F100"}), nothing, 0},
      {"group_ends_in_arg", {"-is100"}, gc({"G20", "G1 F100"}), nothing, 0},
      {"group_arg_next_word", {"-ip", "1:2:3"}, gc({"G20", "G0 X1 Y2 Z3 "}), nothing, 0},
      {"option_after_operand", {"foo", "-i"}, gc({"G20"}), nothing, 0},
      {"arg_option_after_operand",
       {"foo", "-z", "xyz"},
       gc({"G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0"}),
       nothing,
       0},
      {"option_after_dash", {"-i", "-", "-r"}, gc({"G20", "G91"}), nothing, 0},
      {"operands_between", {"-i", "a", "-r", "b"}, gc({"G20", "G91"}), nothing, 0},
      {"after_double_dash", {"--", "-i"}, gc({}), nothing, 0},
      {"arg_may_begin_with_dash", {"-z", "-x"}, gc({"G1 X-999 ", "G92 X0 "}), nothing, 0},
      {"arg_double_dash",
       {"-z", "--"},
       nothing,
       "Must specify at least one of the x, y, or z axes to be zeroed!\n",
       1},
      {"every_fixed_text", {"-i", "-m", "-a", "-r"}, gc({"G20", "G21", "G90", "G91"}), nothing, 0},
      {"order_kept",
       {"-r", "-s", "5", "-i", "-l", "1:2:3", "-r"},
       gc({"G91", "G1 F5", "G20", "G1 X1 Y2 Z3 ", "G91"}),
       nothing,
       0},
      {"print_start",
       {"-z", "xyz", "-t", "210",    "-s", "3000",    "-p", "10:10:0.3", "-f", "255",
	"-e", "on",  "-l", "50,10,", "-l", "50:50:_", "-d", "500",       "-e", "off"},
       gc({"G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0", "M104 S210", "G1 F3000", "G0 X10 Y10 Z0.3 ",
	   "M108 S255", "M101", "G1 X50 Y10 ", "G1 X50 Y50 ", "G4 P500", "M103"}),
       nothing,
       0});

CASES(Numeric, {"speed", {"-s", "1200"}, gc({"G1 F1200"}), nothing, 0},
      {"dwell", {"-d", "2"}, gc({"G4 P2"}), nothing, 0},
      {"temperature", {"-t", "220"}, gc({"M104 S220"}), nothing, 0},
      {"flowrate", {"-f", "255"}, gc({"M108 S255"}), nothing, 0},
      {"leading_zeros_kept", {"-t", "007"}, gc({"M104 S007"}), nothing, 0},
      {"fractions_kept",
       {"-s", "2.5", "-s", ".5", "-s", "5."},
       gc({"G1 F2.5", "G1 F.5", "G1 F5."}),
       nothing,
       0},
      {"empty_speed", {"-s", ""}, gc({"G1 F"}), nothing, 0},
      {"lone_stop", {"-d", "."}, gc({"G4 P."}), nothing, 0},
      {"repeated", {"-s", "100", "-s", "200"}, gc({"G1 F100", "G1 F200"}), nothing, 0},
      {"two_stops", {"-s", "1.2.3"}, nothing, "Speed requires a numeric argument!\n", 1},
      {"stops_only", {"-s", ".."}, nothing, "Speed requires a numeric argument!\n", 1},
      {"minus", {"-t", "-5"}, nothing, "Extruder temperature requires a numeric argument!\n", 1},
      {"plus", {"-t", "+5"}, nothing, "Extruder temperature requires a numeric argument!\n", 1},
      {"exponent",
       {"-t", "1e3"},
       nothing,
       "Extruder temperature requires a numeric argument!\n",
       1},
      {"comma", {"-t", "1,5"}, nothing, "Extruder temperature requires a numeric argument!\n", 1},
      {"blank", {"-t", " 5"}, nothing, "Extruder temperature requires a numeric argument!\n", 1},
      {"dwell_word", {"-d", "two"}, nothing, "Dwell requires a numeric argument!\n", 1},
      {"flowrate_after_valid",
       {"-a", "-f", "fast"},
       nothing,
       "Extruder flowrate requires a numeric argument!\n",
       1},
      {"high_byte", {"-s", "1\xe9"}, nothing, "Speed requires a numeric argument!\n", 1},
      {"option_as_arg", {"-s", "-i"}, nothing, "Speed requires a numeric argument!\n", 1},
      {"first_reject_wins",
       {"-s", "abc", "-t", "xyz"},
       nothing,
       "Speed requires a numeric argument!\n",
       1});

const std::string rapid_empty = "Rapid movement requires at least one movement.\n";
const std::string linear_empty = "Linear movement requires at least one movement.\n";
const std::string bad_coords = "Invalid coordinate formatting.\n";

CASES(Coords, {"p_colons", {"-p", "1:2:3"}, gc({"G0 X1 Y2 Z3 "}), nothing, 0},
      {"p_commas", {"-p", "1,2,3"}, gc({"G0 X1 Y2 Z3 "}), nothing, 0},
      {"p_no_z", {"-p", "10:20:"}, gc({"G0 X10 Y20 "}), nothing, 0},
      {"p_y_only", {"-p", ":5:"}, gc({"G0 Y5 "}), nothing, 0},
      {"p_x_only", {"-p", "1::"}, gc({"G0 X1 "}), nothing, 0},
      {"p_z_only", {"-p", "::3"}, gc({"G0 Z3 "}), nothing, 0},
      {"p_no_y", {"-p", "12.5,,0.25"}, gc({"G0 X12.5 Z0.25 "}), nothing, 0},
      {"p_placeholder", {"-p", "_:1:2"}, gc({"G0 Y1 Z2 "}), nothing, 0},
      {"p_as_typed", {"-p", "007:0:."}, gc({"G0 X007 Y0 Z. "}), nothing, 0},
      {"two_of_each", {"-p", "1,5:2,5:3"}, nothing, bad_coords, 1},
      {"l_colons", {"-l", "1:2:3"}, gc({"G1 X1 Y2 Z3 "}), nothing, 0},
      {"l_commas_placeholder", {"-l", "_,,4"}, gc({"G1 Z4 "}), nothing, 0},
      {"p_then_l",
       {"-p", "1:2:3", "-l", "4,5,6"},
       gc({"G0 X1 Y2 Z3 ", "G1 X4 Y5 Z6 "}),
       nothing,
       0},
      {"p_empty_colons", {"-p", "::"}, nothing, rapid_empty, 1},
      {"p_empty_commas", {"-p", ",,"}, nothing, rapid_empty, 1},
      {"p_placeholder_y", {"-p", ":_:"}, nothing, rapid_empty, 1},
      {"p_placeholders", {"-p", "_:_:_"}, nothing, rapid_empty, 1},
      {"l_empty", {"-l", "::"}, nothing, linear_empty, 1},
      {"l_placeholders", {"-l", "_,_,_"}, nothing, linear_empty, 1},
      {"one_sep", {"-p", "1:2"}, nothing, bad_coords, 1},
      {"no_sep", {"-p", "1"}, nothing, bad_coords, 1},
      {"lone_colon", {"-p", ":"}, nothing, bad_coords, 1},
      {"empty", {"-p", ""}, nothing, bad_coords, 1},
      {"three_colons", {"-p", "1:2:3:4"}, nothing, bad_coords, 1},
      {"three_commas", {"-l", "1,2,3,4"}, nothing, bad_coords, 1},
      {"mixed_1", {"-p", "1,2:3:4"}, nothing, bad_coords, 1},
      {"mixed_2", {"-p", "1:2,3:4"}, nothing, bad_coords, 1},
      {"mixed_3", {"-p", "1,2,3:4:5"}, nothing, bad_coords, 1},
      {"sign", {"-p", "-1:0:0"}, nothing, bad_coords, 1},
      {"two_stops", {"-p", "1..5:2:3"}, nothing, bad_coords, 1},
      {"double_placeholder", {"-p", "__:1:2"}, nothing, bad_coords, 1},
      {"placeholder_digit", {"-p", "_5:1:2"}, nothing, bad_coords, 1},
      {"letters", {"-l", "a:b:c"}, nothing, bad_coords, 1},
      {"blank", {"-p", "1: 2:3"}, nothing, bad_coords, 1},
      {"rejected_after_valid", {"-l", "1:2:3", "-p", "::"}, nothing, rapid_empty, 1});

const std::string bad_extrude = "Argument to extrude must be one of on, reverse, or off.\n";
const std::string no_axis = "Must specify at least one of the x, y, or z axes to be zeroed!\n";

CASES(Extruder, {"on", {"-e", "on"}, gc({"M101"}), nothing, 0},
      {"reverse", {"-e", "reverse"}, gc({"M102"}), nothing, 0},
      {"off", {"-e", "off"}, gc({"M103"}), nothing, 0},
      {"any_case",
       {"-e", "ON", "-e", "On", "-e", "REVERSE", "-e", "Reverse", "-e", "OFF"},
       gc({"M101", "M101", "M102", "M102", "M103"}),
       nothing,
       0},
      {"prefix", {"-e", "o"}, nothing, bad_extrude, 1},
      {"longer", {"-e", "onn"}, nothing, bad_extrude, 1},
      {"of", {"-e", "of"}, nothing, bad_extrude, 1},
      {"offf", {"-e", "offf"}, nothing, bad_extrude, 1},
      {"blank_before", {"-e", " on"}, nothing, bad_extrude, 1},
      {"blank_after", {"-e", "on "}, nothing, bad_extrude, 1},
      {"empty", {"-e", ""}, nothing, bad_extrude, 1},
      {"high_byte_case", {"-e", "\xcfn"}, nothing, bad_extrude, 1});

CASES(Zero, {"x", {"-z", "x"}, gc({"G1 X-999 ", "G92 X0 "}), nothing, 0},
      {"y", {"-z", "y"}, gc({"G1 Y-999 ", "G92 Y0 "}), nothing, 0},
      {"z", {"-z", "z"}, gc({"G1 Z-999", "G92 Z0"}), nothing, 0},
      {"xy", {"-z", "xy"}, gc({"G1 X-999 Y-999 ", "G92 X0 Y0 "}), nothing, 0},
      {"xz", {"-z", "xz"}, gc({"G1 X-999 Z-999", "G92 X0 Z0"}), nothing, 0},
      {"yz", {"-z", "YZ"}, gc({"G1 Y-999 Z-999", "G92 Y0 Z0"}), nothing, 0},
      {"xyz", {"-z", "xyz"}, gc({"G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0"}), nothing, 0},
      {"order_case_repeats",
       {"-z", "zyx", "-z", "XYZ", "-z", "zzyx", "-z", "x,y,z"},
       gc({"G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0", "G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0",
	   "G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0", "G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0"}),
       nothing,
       0},
      {"xx", {"-z", "xx"}, gc({"G1 X-999 ", "G92 X0 "}), nothing, 0},
      {"other_bytes_ignored",
       {"-z", "x1", "-z", "x-axis", "-z", "\xd8x\xff"},
       gc({"G1 X-999 ", "G92 X0 ", "G1 X-999 ", "G92 X0 ", "G1 X-999 ", "G92 X0 "}),
       nothing,
       0},
      {"no_carry_over",
       {"-z", "y", "-z", "z"},
       gc({"G1 Y-999 ", "G92 Y0 ", "G1 Z-999", "G92 Z0"}),
       nothing,
       0},
      {"adjacent_then_next", {"-z", "x", "-i"}, gc({"G1 X-999 ", "G92 X0 ", "G20"}), nothing, 0},
      {"abc", {"-z", "abc"}, nothing, no_axis, 1}, {"digits", {"-z", "123"}, nothing, no_axis, 1},
      {"empty", {"-z", ""}, nothing, no_axis, 1},
      {"after_valid", {"-i", "-p", "1:2:3", "-z", "w"}, nothing, no_axis, 1});

CASES(Help, {"h", {"-h"}, paragraph, help_err(), 0},
      {"valid_before_h", {"-i", "-s", "5", "-h"}, paragraph, help_err(), 0},
      {"h_before_unknown", {"-h", "-x"}, paragraph, help_err(), 0},
      {"h_grouped", {"-ih"}, paragraph, help_err(), 0},
      {"h_after_operand", {"foo", "-h"}, paragraph, help_err(), 0});

// A character outside ASCII is never read as a digit, letter or separator,
// however much it looks like one.
CASES(NonAscii,
      {"fullwidth_digit", {"-s", "\uff11"}, nothing, "Speed requires a numeric argument!\n", 1},
      {"superscript_digit", {"-s", "1\u00b2"}, nothing, "Speed requires a numeric argument!\n", 1},
      {"fullwidth_word",
       {"-e", "\uff4f\uff4e"},
       nothing,
       "Argument to extrude must be one of on, reverse, or off.\n",
       1},
      {"fullwidth_coordinate",
       {"-l", "\uff11,2,3"},
       nothing,
       "Invalid coordinate formatting.\n",
       1},
      {"axis_lookalikes",
       {"-z", "\u00d8\u00b9"},
       nothing,
       "Must specify at least one of the x, y, or z axes to be zeroed!\n",
       1});

// No argument at all: the help text and status 1.
TEST(Cli, NoArguments)
{
	outcome r = run({});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, paragraph);
	EXPECT_EQ(r.err, help_err());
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
	char dir[] = "/tmp/pelmark-name-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	std::string copy =
		copy_of_tool(dir, on_windows() ? "p\xc3\xa9lmark.exe" : "p\xc3\xa9lmark");
	run_opts o;
	o.bin = copy.c_str();
	outcome r = run({"-x"}, o);
	unlink(copy.c_str());
	rmdir(dir);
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
		 "Speed requires a numeric argument!\n"},
		{{"-z", "\xef\xbd\x98", "\xef\xbc\x82", "\xef\xbc\x82"},
		 "Must specify at least one of the x, y, or z axes to be zeroed!\n"},
		{{"-e", "\xef\xbd\x8f\xef\xbd\x8e", "-i",
		  "\xef\xbc\x82"
		  "a",
		  "b\xef\xbc\x82"},
		 "Argument to extrude must be one of on, reverse, or off.\n"},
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
	char dir[] = "/tmp/pelmark-heap-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	std::string copy = copy_of_tool(dir, "pelmark-heap.exe");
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
	rmdir(dir);
}

// The words arrive as typed: no pattern in them is matched against the
// files of the folder the tool runs in, as some C runtimes would on
// Windows.
TEST(Cli, WordsAsTyped)
{
	char dir[] = "/tmp/pelmark-glob-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	const std::string file = std::string(dir) + "/on";
	std::ofstream(file).put('\n');
	for (const char *word : {"o?", "o*", "[o]n"}) {
		SCOPED_TRACE(word);
		run_opts o;
		o.cwd = dir;
		outcome r = run({"-e", word}, o);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "Argument to extrude must be one of on, reverse, or off.\n");
	}
	unlink(file.c_str());
	rmdir(dir);
}

// The parser names the program and the letter in one line of its own
// wording, then the help text follows.
struct parser_case {
	const char *name;
	std::vector<std::string> args;
	std::vector<std::string> letter; /* the line ends in one of these */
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
	std::string diag = parser_line(run(c.args));
	ASSERT_FALSE(diag.empty());
	EXPECT_EQ(diag.rfind(tool_name() + ": ", 0), 0u) << diag;
	/* The line ends in the letter, as glibc, musl or mingw-w64 names it. */
	EXPECT_TRUE(std::any_of(c.letter.begin(), c.letter.end(), [&](const std::string &l) {
		for (const std::string &end :
		     {"-- '" + l + "'\n", ": " + l + "\n", "-- " + l + "\n"})
			if (diag.size() >= end.size() &&
			    diag.compare(diag.size() - end.size(), end.size(), end) == 0)
				return true;
		return false;
	})) << diag;
	EXPECT_EQ(diag.find('\n'), diag.size() - 1) << diag;
}

// Standard error full and non-blocking, its reader back once the tool
// waits: the help arrives whole after the parser's line, which glibc's
// parser writes through the tool's own stream; musl's writes it through
// its own, which drops it.
TEST_P(Parser, DiagnosticThenHelpThroughFullStderr)
{
	if (on_windows())
		GTEST_SKIP() << "a non-blocking pipe is a POSIX one";
	run_opts o;
	o.err_full = true;
	outcome r = run(GetParam().args, o);
	std::string diag = parser_line(r);
	outcome plain = run(GetParam().args);
	const char *libc = getenv("PELMARK_LIBC");
	if (libc != nullptr && strcmp(libc, "musl") == 0)
		EXPECT_EQ(diag, "");
	else
		EXPECT_EQ(diag, parser_line(plain));
}

INSTANTIATE_TEST_SUITE_P(
	Parser, Parser,
	testing::ValuesIn(std::vector<parser_case>{
		{"unknown", {"-x"}, {"x"}},
		{"unknown_before_h", {"-x", "-h"}, {"x"}},
		{"question_mark", {"-?"}, {"?"}},
		{"missing_arg", {"-s"}, {"s"}},
		{"missing_arg_after_valid", {"-i", "-p", "1:2:3", "-z"}, {"z"}},
		{"missing_arg_after_operand", {"foo", "-s"}, {"s"}},
		{"unknown_after_operand", {"foo", "-x"}, {"x"}},
		/* There are no long options: the second "-" is the letter refused. */
		{"long_option", {"--help"}, {"-"}},
		{"long_known_letter", {"--i"}, {"-"}},
		{"long_argument_letter", {"--s"}, {"-"}},
		{"long_unknown_letter", {"--x"}, {"-"}},
		{"three_dashes", {"---i"}, {"-"}},
		{"colon", {"-:"}, {":"}},
		{"in_group", {"-iqa"}, {"q"}},
		{"non_ascii", {"-\u00e9"}, {"\xc3"}},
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

	// The name in another case is another variable, except on Windows.
	run_opts lower;
	lower.env = {"posixly_correct=1"};
	r = run({"foo", "-i"}, lower);
	EXPECT_EQ(r.out, on_windows() ? gc({}) : gc({"G20"}));
}

// Every line ends in CR LF, the last included, and nothing else is written.
TEST(Cli, LineEnds)
{
	outcome r = run({"-p", "1:2:", "-e", "off"});
	EXPECT_EQ(r.out, std::string("G21\r\nG90\r\nG0 X1 Y2 \r\nM103\r\n"));
}

// Many speeds, each a different width, so that a lost or spliced block
// shows; on Windows, whose command line is short, grouped letters in an
// order that never repeats within a block.
struct big_run {
	std::vector<std::string> args;
	std::string out;
};

const big_run &
big()
{
	static const big_run b = [] {
		big_run r;
		std::vector<std::string> msgs;
		if (on_windows()) {
			const char letter[] = "imar";
			const char *const msg[] = {"G20", "G21", "G90", "G91"};
			for (int w = 0, i = 0; w < 10; w++) {
				std::string word = "-";
				for (int n = 0; n < 3000; n++, i++) {
					unsigned k = static_cast<unsigned>(i) * 2654435761u >> 30;
					word += letter[k];
					msgs.emplace_back(msg[k]);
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

// Two lines longer than the tool's 64 KiB block, among short ones, so that
// more than a pipe's worth follows each.  A Windows command line is shorter
// than a block.
// Fifteen bytes: "G21", "G90" and "G20".
const big_run &
tiny()
{
	static const big_run b = {{"-i"}, gc({"G20"})};
	return b;
}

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
		env.push_back(std::string("LD_PRELOAD=") + faults_so);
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
		{"a refused option", err_to::dev_full, out_to::pipe, {"-x"}, paragraph, 1},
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
	for (const auto &args : std::vector<std::vector<std::string>>{{"-h"}, {}, {"-x"}}) {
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

// While the reader is away the tool sleeps: it uses next to no CPU, wakes
// seldom where poll works, and gives the whole output in the end.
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

// The C library failing under the tool, as it may for want of memory: the
// run is refused as out of memory, and nothing reaches standard output.
TEST(Cli, LibraryFaults)
{
	const struct {
		const char *name;
		std::vector<std::string> args;
		const char *fault;
	} cases[] = {
		{"the stream for the parser's lines", {"-i"}, "PELMARK_COOKIE_FAIL=1"},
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
		EXPECT_EQ(r.err, "Out of memory.\n");
	}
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
	char count[] = "/tmp/pelmark-allocs-XXXXXX";
	int fd = mkstemp(count);
	ASSERT_GE(fd, 0);
	close(fd);
	run_opts clean;
	if (!with_faults(clean, {std::string("PELMARK_ALLOC_COUNT=") + count}))
		GTEST_SKIP() << "no fault shim";
	outcome r = run(args, clean);
	ASSERT_EQ(r.status, 0) << r.err;
	unsigned long total = 0;
	std::ifstream(count) >> total;
	unlink(count);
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
		EXPECT_EQ(r.err, "Out of memory.\n");
	}
}

TEST(Cli, FailedRunToFullDisk)
{
	run_opts o;
	o.out = out_to::dev_full;
	outcome r = run({"-s", "x"}, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "Speed requires a numeric argument!\n");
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
