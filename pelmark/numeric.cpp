/* SPDX-License-Identifier: MIT */
#include "asprintfx.h"
#include "pelmark.h"

/* Digits and at most one full stop; the empty text counts as a number. */
int
isnum(const char *s)
{
	int stops = 0;

	for (; *s != '\0'; s++) {
		if (*s >= '0' && *s <= '9')
			continue;
		if (*s == '.' && stops++ == 0)
			continue;
		return 0;
	}
	return 1;
}

/* The text goes into the message as typed: the machine reads the number. */
static void
check(const char *arg, diag d)
{
	if (!isnum(arg))
		die(d);
}

void
speed(const char *arg, gcode_node **tail)
{
	check(arg, DIAG_SPEED);
	gcode_append(tail, need(asprintfx("G1 F%s", arg)));
}

void
dwell(const char *arg, gcode_node **tail)
{
	check(arg, DIAG_DWELL);
	gcode_append(tail, need(asprintfx("G4 P%s", arg)));
}

void
temperature(const char *arg, gcode_node **tail)
{
	check(arg, DIAG_TEMPERATURE);
	gcode_append(tail, need(asprintfx("M104 S%s", arg)));
}

void
flowrate(const char *arg, gcode_node **tail)
{
	check(arg, DIAG_FLOWRATE);
	gcode_append(tail, need(asprintfx("M108 S%s", arg)));
}
