/* SPDX-License-Identifier: MIT */
#include <stdlib.h>

#include "pelmark.h"

/*
 * Every diagnostic is one whole line with no program name in front, so that
 * a script can compare it as it stands.
 */
static constexpr struct {
	diag d;
	const char *text;
} diag_table[] = {
	{DIAG_SPEED, "Speed requires a numeric argument!\n"},
	{DIAG_DWELL, "Dwell requires a numeric argument!\n"},
	{DIAG_TEMPERATURE, "Extruder temperature requires a numeric argument!\n"},
	{DIAG_FLOWRATE, "Extruder flowrate requires a numeric argument!\n"},
	{DIAG_COORDS, "Invalid coordinate formatting.\n"},
	{DIAG_RAPID, "Rapid movement requires at least one movement.\n"},
	{DIAG_LINEAR, "Linear movement requires at least one movement.\n"},
	{DIAG_EXTRUDE, "Argument to extrude must be one of on, reverse, or off.\n"},
	{DIAG_ZERO, "Must specify at least one of the x, y, or z axes to be zeroed!\n"},
	{DIAG_NOMEM, "Out of memory.\n"},
};

/* Each row names its diagnostic, so the table and enum diag cannot drift apart. */
static constexpr bool
rows_in_order(void)
{
	size_t n = sizeof diag_table / sizeof diag_table[0];
	for (size_t i = 0; i < n; i++)
		if (diag_table[i].d != static_cast<diag>(i))
			return false;
	return n == DIAG_COUNT;
}
static_assert(rows_in_order(),
	      "a row of diag_table for each diagnostic, in the order of enum diag");

void
die(diag d)
{
	err_text(diag_table[d].text);
	err_send();
	exit(1);
}

char *
need(char *p)
{
	if (p == NULL)
		die(DIAG_NOMEM);
	return p;
}

void
write_failed(int err)
{
	err_text("Error writing standard output: ");
	err_text(write_reason(err));
	err_text("\n");
	err_send();
}
