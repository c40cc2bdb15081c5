/* SPDX-License-Identifier: MIT */
#include "pelmark.h"

/*
 * The options stand here three times, each in the order its reader sees:
 * the parser's option string, the synopsis and the help's rows.  The build
 * holds the three to one another (below), so that a letter cannot be in
 * one and not in the others.
 */
constexpr char options[] = "+himars:p:l:d:e:t:f:z:";
const char *const optstring = options + 1;

static constexpr char synopsis[] = " [h?imarspldetfz]*\n";

/*
 * "time\t" carries its own tab so that the descriptions line up.  The rows
 * are laid out to read like the help they print.
 */
// clang-format off
constexpr help_row help_table[] = {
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

/* Where letter stands in the option string, or NULL. */
static constexpr const char *
in_options(char letter)
{
	for (const char *p = options + 1; *p != '\0'; p++)
		if (*p == letter)
			return p;
	return NULL;
}

/*
 * Each letter of the option string once, with one row, which names an
 * argument exactly where the letter takes one; and no other row.
 */
static constexpr bool
rows_agree(void)
{
	size_t letters = 0, rows = 0;
	for (const char *p = options + 1; *p != '\0'; p++) {
		if (*p == ':')
			continue;
		letters++;
		size_t named = 0;
		for (const help_row *r = help_table; r->letter != NULL; r++)
			named += r->letter[0] == *p && r->letter[1] == '\0' &&
				 (r->arg != NULL) == (p[1] == ':');
		if (named != 1 || in_options(*p) != p)
			return false;
	}
	for (const help_row *r = help_table; r->letter != NULL; r++)
		rows++;
	return rows == letters;
}
static_assert(rows_agree(), "a row of help_table for each letter of options, and no other");

/* The synopsis names the letters of the option string in its order, and '?'. */
static constexpr bool
synopsis_agrees(void)
{
	const char *o = options + 1, *s = synopsis + 2;
	if (synopsis[0] != ' ' || synopsis[1] != '[')
		return false;
	for (; *s != ']' && *s != '\0'; s++) {
		if (*s == '?')
			continue;
		while (*o == ':')
			o++;
		if (*s != *o++)
			return false;
	}
	while (*o == ':')
		o++;
	return *o == '\0' && s[0] == ']' && s[1] == '*' && s[2] == '\n' && s[3] == '\0';
}
static_assert(synopsis_agrees(), "the synopsis names the letters of options in their order");

void
usage(const char *name)
{
	err_text(name);
	err_text(synopsis);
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
