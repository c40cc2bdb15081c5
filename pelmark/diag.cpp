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

static const char write_failed[] = "Error writing standard output";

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

/*
 * A run that would succeed must not report success when its G-code never
 * reached the disk or the pipe: the file would be sent to a machine as if
 * it were whole.
 */
void
finish(void)
{
	int err = out_flush();

	if (err == 0)
		exit(0);
	if (err > 0)
		fprintf(stderr, "%s: %s\n", write_failed, strerror(err));
	else
		fprintf(stderr, "%s.\n", write_failed);
	exit(1);
}
