/* SPDX-License-Identifier: MIT */
#include <assert.h>
#include <stdlib.h>

#include "pelmark.h"

gcode_node *
gcode(const char *text)
{
	gcode_node *n = static_cast<gcode_node *>(malloc(sizeof *n));

	if (n == NULL)
		die(DIAG_NOMEM);
	n->text = text;
	n->next = NULL;
	return n;
}

/* The owner's tail reference makes an append constant time. */
void
gcode_append(gcode_node **tail, const char *text)
{
	assert((*tail)->next == NULL);
	(*tail)->next = gcode(text);
	*tail = (*tail)->next;
}
