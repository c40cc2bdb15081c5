/* SPDX-License-Identifier: MIT */
#ifndef HELP_TEXT_H
#define HELP_TEXT_H

#include <cstring>
#include <string>
#include <vector>

/*
 * The help text, byte for byte, as the tests expect it: written out here
 * once, not taken from the tool.  The usage line before the rows is the
 * program's name followed by help_synopsis.
 */
inline constexpr char help_synopsis[] = " [h?imarspldetfz]*\n";

inline constexpr char help_paragraph[] =
	"Each option represents one or more machine control or configuration "
	"messages.  Messages are output in the order that their corresponding "
	"options were provided.  Repeated options will result in repeated "
	"messages.\n";

inline constexpr char help_rows[] =
	"\t-s speed\tSet movement speed.\n"
	"\t-p [x]:[y]:[z]\tRapid positioning (G0).\n"
	"\t-l [x]:[y]:[z]\tLinear move (G1).\n"
	"\t-d time\t\tDwell for <time> seconds (G4).\n"
	"\t-i \t\tSet units to inches (G20).\n"
	"\t-m \t\tSet units to milimeters (default) (G21).\n"
	"\t-a \t\tUse absolute coordinates (default) (G90).\n"
	"\t-r \t\tUse relative/incremental coordinates (G91).\n"
	"\t-e on|reverse|off\tSet extruder motor state (M101/M102/M103).\n"
	"\t-t temperature\tSet extrusion temperature in Celsius (M104).\n"
	"\t-f speed\tSets extrusion motor speed (M108).\n"
	"\t-z [x][y][z]\tZeroes the axes named in the argument.\n"
	"\t-h \t\tDisplays this help message.\n";

/*
 * What the rows name, for the tests that go through every option: each
 * option's letter and its argument's name ("" for none), in the rows'
 * order.  Tests take their lists of letters from here, never spell one.
 */
struct help_option {
	char letter;
	std::string arg;
};

inline std::vector<help_option>
help_options()
{
	std::vector<help_option> all;
	for (const char *p = help_rows; (p = strstr(p, "\t-")) != nullptr; p += 2) {
		const char *end = strchr(p + 4, '\t');
		all.push_back({p[2], std::string(p + 4, end)});
	}
	return all;
}

/* The option string that these rows make, each letter with its ':'. */
inline std::string
help_optstring()
{
	std::string s;
	for (const auto &o : help_options())
		s += std::string(1, o.letter) + (o.arg.empty() ? "" : ":");
	return s;
}

/* The letters of the options with an argument, or of those without. */
inline std::string
help_letters(bool with_arg)
{
	std::string s;
	for (const auto &o : help_options())
		if (o.arg.empty() != with_arg)
			s += o.letter;
	return s;
}

/* The words an argument may be where the help names them (on|reverse|off), or none. */
inline std::vector<std::string>
help_words(const help_option &o)
{
	std::vector<std::string> words;
	if (o.arg.find('|') == std::string::npos)
		return words;
	for (size_t at = 0, bar;; at = bar + 1) {
		bar = o.arg.find('|', at);
		words.push_back(o.arg.substr(at, bar - at));
		if (bar == std::string::npos)
			return words;
	}
}

/*
 * A letter that no row names, for the tests of an option refused: x, or
 * the first after it that a new option has left free, so that a new option
 * never turns such a test into one of something else.
 */
inline char
unknown_letter()
{
	for (const char *c = "xyzabcdefghijklmnopqrstuvwXYZABCDEFGHIJKLMNOPQRSTUVW";; c++) {
		const char row[] = {'\t', '-', *c, ' ', '\0'};
		if (strstr(help_rows, row) == nullptr)
			return *c;
	}
}

/* The letter as a word of its own, "-x". */
inline std::string
unknown_option()
{
	return std::string("-") + unknown_letter();
}

#endif
