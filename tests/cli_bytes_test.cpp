/* SPDX-License-Identifier: MIT */
// Runs the built tool and compares its streams as bytes, and its status:
// every option's messages and diagnostics, row by row.
#include <gtest/gtest.h>

#include "cli.h"
#include "help_text.h"
#include "texts.h"

namespace
{

// Checks the tool from outside: a row gives the words of one command line with the bytes and the
// status it must produce, and the tests run the tool and compare. CASES turns a list of rows into
// a table, enters it in tables() and hands it to the parameterised suite, so each row runs twice,
// with standard error as usual and, except on Windows, through a full pipe. The plain tests cover
// the runs that are no row. The last one reads the tables back through tables() and fails when an
// option of the help lacks rows of its own, so a table made without CASES would not count there.
struct cli_case {
	// Becomes part of the test's name through case_name, so it may hold only ASCII letters, digits
	// and underscores and must be unique within its table; googletest stops the program otherwise.
	const char *name;
	// The words after the program's name; an empty string is still a word, as in the row
	// empty_word.
	std::vector<std::string> args;
	// The whole stream, not a part of it. A row with status 1 expects it empty, even when valid
	// options come before the refused one: a run that fails must not leave half a program behind.
	std::string out;
	std::string err;
	int status;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// cli_case. Without it a failure would show the row as a dump of its raw bytes.
void
PrintTo(const cli_case &c, std::ostream *os)
{
	*os << c.name;
}

// Holds no state; it only ties cli_case to the TEST_P bodies. The TESTs below that are also named
// Cli do not use it: their suite is plain Cli, while a row's is prefixed by its table, as in
// Driver/Cli.
class Cli : public testing::TestWithParam<cli_case>
{
};

TEST_P(Cli, Bytes)
{
	const cli_case &c = GetParam();
	outcome r = run(c.args);
	// Expectations rather than assertions, so that one failing run reports its signal, its status
	// and both streams together.
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, c.err);
}

// The same with standard error a full non-blocking pipe whose reader comes
// back once the tool waits: every diagnostic and the help arrive whole.
TEST_P(Cli, BytesThroughFullStderr)
{
	// Must come before the run, since the skip returns from the test and err_full would ask for a
	// pipe of the wrong kind.
	if (on_windows())
		GTEST_SKIP() << "a non-blocking pipe is a POSIX one";
	const cli_case &c = GetParam();
	run_opts o;
	// The only difference from Bytes. The expected bytes stay the same, so a diagnostic cut short,
	// or begun again after a write that took only a part, shows as a mismatch in err.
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

/*
 * Every table below, for the test that every option has rows.  Each is
 * made on first use, as a test's values are: its texts come from other
 * files, whose strings may not be made yet while this one starts.
 */
using table = const std::vector<cli_case> &(*)();

// The list is a local static, made by the first call, so the initialisers that CASES leaves at
// namespace scope can add to it without relying on the order of definitions.
std::vector<table> &
tables()
{
	static std::vector<table> all;
	return all;
}

// The rows come as variadic arguments because the preprocessor splits them at the commas inside
// their braces; __VA_ARGS__ puts them together again. The _listed constant exists for its
// initialiser alone: push_back returns void, and the comma operator supplies the true that the
// bool needs. It stores the function's address and does not call it, so no row is built at that
// point.
#define CASES(suite, ...)                                                                          \
	const std::vector<cli_case> &suite##_cases()                                               \
	{                                                                                          \
		static const std::vector<cli_case> cases{__VA_ARGS__};                             \
		return cases;                                                                      \
	}                                                                                          \
	const bool suite##_listed = (tables().push_back(suite##_cases), true);                     \
	INSTANTIATE_TEST_SUITE_P(suite, Cli, testing::ValuesIn(suite##_cases()), case_name)

// The expected error stream of a run that succeeds, and the expected output of one that is
// refused.
const std::string nothing;

// The run walked through step by step in the description of the tool.
TEST(Cli, WorkedRun)
{
	// Spells out the start-up lines G21 and G90 instead of calling gc, so this run also holds when
	// gc itself is wrong. The -i then adds G20 after them: a later unit does not replace the
	// first.
	outcome r = run({"-i", "-z", "xy", "-p", "10:20:", "-e", "on", "-d", "2"});
	EXPECT_EQ(r.out, "G21\r\nG90\r\nG20\r\nG1 X-999 Y-999 \r\nG92 X0 Y0 \r\n"
			 "G0 X10 Y20 \r\nM101\r\nG4 P2\r\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

// How words are split into options, arguments and operands. Operands are ignored, wherever they
// stand, and "--" ends the options, but an option that wants an argument takes the next word
// whatever it looks like: "-z" "-x" zeroes X, and "-z" "--" is refused by z for naming no axis.
CASES(Driver, {"operand_only", {"foo"}, gc({}), nothing, 0},
      {"double_dash_alone", {"--"}, gc({}), nothing, 0}, {"dash_alone", {"-"}, gc({}), nothing, 0},
      {"empty_word", {""}, gc({}), nothing, 0}, {"inches", {"-i"}, gc({"G20"}), nothing, 0},
      {"millimetres", {"-m"}, gc({"G21"}), nothing, 0},
      {"absolute", {"-a"}, gc({"G90"}), nothing, 0}, {"relative", {"-r"}, gc({"G91"}), nothing, 0},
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
      {"arg_double_dash", {"-z", "--"}, nothing, text_of('z').diag, 1},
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

// A number is digits with at most one stop, and its text is copied, not converted: "007" gives
// S007 and "5." gives F5. with the stop kept. Having no digit is allowed, so "" and "." pass,
// while "..", signs, exponents and blanks do not. In first_reject_wins only the diagnostic of -s
// appears, as the run ends there.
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
      {"two_stops", {"-s", "1.2.3"}, nothing, text_of('s').diag, 1},
      {"stops_only", {"-s", ".."}, nothing, text_of('s').diag, 1},
      {"minus", {"-t", "-5"}, nothing, text_of('t').diag, 1},
      {"plus", {"-t", "+5"}, nothing, text_of('t').diag, 1},
      {"exponent", {"-t", "1e3"}, nothing, text_of('t').diag, 1},
      {"comma", {"-t", "1,5"}, nothing, text_of('t').diag, 1},
      {"blank", {"-t", " 5"}, nothing, text_of('t').diag, 1},
      {"dwell_word", {"-d", "two"}, nothing, text_of('d').diag, 1},
      {"flowrate_word", {"-f", "fast"}, nothing, text_of('f').diag, 1},
      {"flowrate_after_valid", {"-a", "-f", "fast"}, nothing, text_of('f').diag, 1},
      {"high_byte", {"-s", "1\xe9"}, nothing, text_of('s').diag, 1},
      {"option_as_arg", {"-s", "-i"}, nothing, text_of('s').diag, 1},
      {"first_reject_wins", {"-s", "abc", "-t", "xyz"}, nothing, text_of('s').diag, 1});

// For coordinates that are well formed but name no axis, such as "::" or "_:_:_". Malformed ones
// get bad_coords, whichever move they were given to.
const std::string rapid_empty = text_of('p').diag;
const std::string linear_empty = text_of('l').diag;

// Three fields need exactly two separators of one kind. An empty field or a lone "_" leaves its
// axis out: "12.5,,0.25" gives X12.5 Z0.25 with no Y. "1,5:2,5:3" has two commas and two colons,
// so it is refused rather than read as decimal commas. The blank after the last axis is part of
// the expected bytes.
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

const std::string bad_extrude = text_of('e').diag;
const std::string no_axis = text_of('z').diag;

// The word must match in full, in any case, with no blanks trimmed. The byte 0xCF in
// high_byte_case is 'O' (0x4F) with the top bit set, so a comparison that dropped that bit would
// wrongly read the word as "on".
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

// The argument is a set of letters: order, case and repeats do not matter, and other bytes are
// skipped as long as one axis is named, so "x-axis" means X alone. X and Y bring a blank after
// them and Z does not, hence "G1 X-999 " but "G1 Z-999". The row no_carry_over fails if the axes
// of one -z are still set at the next.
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

// Help replaces the program: in valid_before_h the messages of -i and -s 5 do not appear, nor do
// the start-up ones. It also ends the parsing, so an unknown option after -h is not reported.
CASES(Help, {"h", {"-h"}, paragraph, help_err(), 0},
      {"valid_before_h", {"-i", "-s", "5", "-h"}, paragraph, help_err(), 0},
      {"h_before_unknown", {"-h", unknown_option()}, paragraph, help_err(), 0},
      {"h_grouped", {"-ih"}, paragraph, help_err(), 0},
      {"h_after_operand", {"foo", "-h"}, paragraph, help_err(), 0});

// A character outside ASCII is never read as a digit, letter or separator,
// however much it looks like one.
CASES(NonAscii, {"fullwidth_digit", {"-s", "\uff11"}, nothing, text_of('s').diag, 1},
      {"superscript_digit", {"-s", "1\u00b2"}, nothing, text_of('s').diag, 1},
      {"fullwidth_word", {"-e", "\uff4f\uff4e"}, nothing, text_of('e').diag, 1},
      {"fullwidth_coordinate", {"-l", "\uff11,2,3"}, nothing, bad_coords, 1},
      {"axis_lookalikes", {"-z", "\u00d8\u00b9"}, nothing, text_of('z').diag, 1});

// No argument at all: the help text and status 1.
TEST(Cli, NoArguments)
{
	// The same bytes as the row h, told apart by the status alone. One empty word is not this
	// case: empty_word writes the start-up messages and ends with 0.
	outcome r = run({});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, paragraph);
	EXPECT_EQ(r.err, help_err());
}

// A row of the option alone: its word and, where it takes one, its
// argument, in the word or the next.  No other option can be the one that
// acts or refuses there, and the parser refuses nothing.
bool
alone(const cli_case &c, const help_option &o)
{
	const std::string word = std::string("-") + o.letter;
	// An option without an argument must match exactly, so the group "-ih" does not count as a row
	// of -i.
	if (o.arg.empty())
		return c.args == std::vector<std::string>{word};
	// Accepts {"-s", "100"} and {"-s100"}. The length test keeps out a bare "-s", whose argument
	// is missing and which the parser itself would refuse.
	return (c.args.size() == 2 && c.args[0] == word) ||
	       (c.args.size() == 1 && c.args[0].size() > 2 && c.args[0].compare(0, 2, word) == 0);
}

// Every option the help names has rows of its own here, the exact bytes
// of what it writes and, where it takes an argument, of what it refuses
// with its own diagnostic (a move's refusal of bad coordinates, which
// every move shares, is not enough).
TEST(Cli, EveryOptionHasItsRows)
{
	for (const auto &o : help_options()) {
		// Null for an option that has no texts; such an option can still be accepted, but no row
		// can count as its refusal.
		const option_text *t = find_text(o.letter);
		bool accepted = false, refused = false;
		// The call builds a table that no test has used yet, so this test also works when a filter
		// runs it alone.
		for (table tb : tables())
			for (const auto &c : tb())
				if (alone(c, o)) {
					accepted |= c.status == 0;
					// Compares with the option's own diagnostic: for -p the row "::" counts, while
					// "1:2", refused with bad_coords, does not.
					refused |= c.status == 1 && c.out.empty() && t != nullptr &&
						   c.err == t->diag;
				}
		// An expectation, so that the loop goes on and one run names each option that lacks rows.
		EXPECT_TRUE(accepted)
			<< "-" << o.letter << " has no row of its own that it accepts";
		// An option without an argument has nothing to refuse, so only those that take one need
		// such a row.
		EXPECT_TRUE(refused || o.arg.empty()) << "-" << o.letter
						      << " has no row of its own where it refuses "
							 "its argument with its diagnostic";
	}
}

} // namespace
