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
static_assert(sizeof diag_table / sizeof diag_table[0] == DIAG_COUNT,
	      "a row of diag_table for each diagnostic");

static constexpr bool
rows_in_order(size_t i)
{
	return i == DIAG_COUNT || (diag_table[i].d == static_cast<diag>(i) && rows_in_order(i + 1));
}
static_assert(rows_in_order(0), "the rows of diag_table in the order of enum diag");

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
