/* SPDX-License-Identifier: MIT */
#include <stdlib.h>

#include "pelmark.h"

/*
 * Every diagnostic is one whole line with no program name in front, so that
 * a script can compare it as it stands.
 */
static const char *const diag_text[] = {
	/* in the order of enum diag */
	"Speed requires a numeric argument!\n",
	"Dwell requires a numeric argument!\n",
	"Extruder temperature requires a numeric argument!\n",
	"Extruder flowrate requires a numeric argument!\n",
	"Invalid coordinate formatting.\n",
	"Rapid movement requires at least one movement.\n",
	"Linear movement requires at least one movement.\n",
	"Argument to extrude must be one of on, reverse, or off.\n",
	"Must specify at least one of the x, y, or z axes to be zeroed!\n",
	"Out of memory.\n",
};

static_assert(sizeof diag_text / sizeof diag_text[0] == DIAG_COUNT);

void
die(diag d)
{
	err_text(diag_text[d]);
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
