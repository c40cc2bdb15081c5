/* SPDX-License-Identifier: MIT */
#include "pelmark.h"

/*
 * "time\t" carries its own tab so that the descriptions line up.  The rows
 * are laid out to read like the help they print.
 */
// clang-format off
const help_row help_table[] = {
	{"s", "speed",          "Set movement speed."},
	{"p", "[x]:[y]:[z]",    "Rapid positioning (G0)."},
	{"l", "[x]:[y]:[z]",    "Linear move (G1)."},
	{"d", "time\t",         "Dwell for <time> seconds (G4)."},
	{"i", NULL,             "Set units to inches (G20)."},
	{"m", NULL,             "Set units to milimeters (default) (G21)."},
	{"a", NULL,             "Use absolute coordinates (default) (G90)."},
	{"r", NULL,             "Use relative/incremental coordinates (G91)."},
	{"e", "on|reverse|off", "Set extruder motor state (M101/M102/M103)."},
	{"t", "temperature",    "Set extrusion temperature in Celsius (M104)."},
	{"f", "speed",          "Sets extrusion motor speed (M108)."},
	{"z", "[x][y][z]",      "Zeroes the axes named in the argument."},
	{"h", NULL,             "Displays this help message."},
	{NULL, NULL, NULL},
};
// clang-format on

void
usage(const char *name)
{
	err_text(name);
	err_text(" [h?imarspldetfz]*\n");
	err_send();
}

/*
 * The paragraph alone goes to standard output; the rest is on standard
 * error.  A terminal that shows both must show the paragraph between the
 * synopsis and the rows, so each piece is sent before the next is
 * gathered; the rows go out together.
 */
void
help(const char *name)
{
	usage(name);
	out_text("Each option represents one or more machine control or "
		 "configuration messages.  Messages are output in the order that "
		 "their corresponding options were provided.  Repeated options "
		 "will result in repeated messages.\n");
	out_send();
	for (const help_row *r = help_table; r->letter != NULL; r++) {
		err_text("\t-");
		err_text(r->letter);
		err_text(" ");
		err_text(r->arg != NULL ? r->arg : "\t");
		err_text("\t");
		err_text(r->desc);
		err_text("\n");
	}
	err_send();
}
