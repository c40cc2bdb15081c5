/* SPDX-License-Identifier: MIT */
#include <stdlib.h>
#include <string.h>

#include "asprintfx.h"
#include "pelmark.h"

/*
 * Turns "10:20:" or "10,20," into "X10 Y20 ".  An empty field or a lone "_"
 * leaves its axis out.  Returns NULL for a text that is not three fields
 * divided by two separators of one kind, each field absent or a number.
 */
char *
decodeCoords(const char *text)
{
	size_t colons = 0, commas = 0, len = 0;
	char sep;

	for (; text[len] != '\0'; len++) {
		colons += text[len] == ':';
		commas += text[len] == ',';
	}
	if (colons == 2)
		sep = ':';
	else if (commas == 2)
		sep = ',';
	else
		return NULL;

	/* Each field gets its own NUL in place of the separator after it. */
	char *copy = need(static_cast<char *>(malloc(len + 1)));
	memcpy(copy, text, len + 1);
	/* Three letters and three spaces stand in for the two separators. */
	char *out = need(static_cast<char *>(malloc(len + 5)));
	char *o = out;
	char *field = copy;

	for (const char *axis = "XYZ"; *axis != '\0'; axis++) {
		char *end = strchr(field, sep);
		if (end != NULL)
			*end = '\0';
		if (*field != '\0' && strcmp(field, "_") != 0) {
			if (!isnum(field)) {
				free(copy);
				free(out);
				return NULL;
			}
			size_t n = strlen(field);
			*o++ = *axis;
			memcpy(o, field, n);
			o += n;
			*o++ = ' ';
		}
		field = end != NULL ? end + 1 : field + strlen(field);
	}
	*o = '\0';
	free(copy);
	return out;
}

static void
check(const char *coords, diag empty)
{
	if (coords == NULL)
		die(DIAG_COORDS);
	if (*coords == '\0')
		die(empty);
}

/* The message keeps its own text, so the decoded words go at once. */
void
rapid(const char *arg, gcode_node **tail)
{
	static char *coords;

	coords = decodeCoords(arg);
	check(coords, DIAG_RAPID);
	gcode_append(tail, need(asprintfx("G0 %s", coords)));
	free(coords);
}

void
linear(const char *arg, gcode_node **tail)
{
	static char *coords;

	coords = decodeCoords(arg);
	check(coords, DIAG_LINEAR);
	gcode_append(tail, need(asprintfx("G1 %s", coords)));
	free(coords);
}
