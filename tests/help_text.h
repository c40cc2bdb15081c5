/* SPDX-License-Identifier: MIT */
#ifndef HELP_TEXT_H
#define HELP_TEXT_H

#include <cstring>
#include <string>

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
