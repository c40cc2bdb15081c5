/* SPDX-License-Identifier: MIT */
#include "asprintfx.h"

#include <assert.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

char *
asprintfx(const char *fmt, ...)
{
	assert(fmt != NULL);

	va_list ap;
	va_start(ap, fmt);
	int len = vsnprintf(NULL, 0, fmt, ap);
	va_end(ap);
	if (len < 0)
		return NULL;

	char *s = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
	if (s == NULL)
		return NULL;

	/*
	 * The second pass reads the arguments again from the first.  It may
	 * still fail where the first did not (a long conversion wants memory
	 * of its own), and then the text is not whole.
	 */
	va_start(ap, fmt);
	int made = vsnprintf(s, static_cast<size_t>(len) + 1, fmt, ap);
	va_end(ap);
	if (made != len) {
		free(s);
		return NULL;
	}
	return s;
}
