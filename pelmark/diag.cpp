/* SPDX-License-Identifier: MIT */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

static const char write_failed_text[] = "Error writing standard output";

void
die(diag d)
{
	fputs(diag_text[d], stderr);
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
	fprintf(stderr, "%s: %s\n", write_failed_text, strerror(err));
}
