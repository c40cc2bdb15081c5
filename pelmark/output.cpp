/* SPDX-License-Identifier: MIT */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

#include "pelmark.h"
#include "platform.h"

/*
 * A plain stdout drops a block whose write failed, or would have blocked,
 * and goes on with the next one, so a reader could get G-code with lines
 * missing or spliced together.  Here nothing is written after the first
 * failed write, and on a non-blocking descriptor the writes come to drain,
 * which waits out a write that would block: the reader has the whole
 * output or a clean prefix of it.
 */
static FILE *out;
static char buf[64 * 1024];
static int failed; /* the failing write's errno, or -1 for none given */

/* The first failure is the one to report. */
static void
fail(int err)
{
	if (!failed)
		failed = err != 0 ? err : -1;
}

static long
drain(const char *p, size_t n)
{
	size_t left = n;

	while (left > 0 && !failed) {
		long w = sys_write(1, p, left);
		if (w > 0) {
			p += w;
			left -= static_cast<size_t>(w);
		} else if (w < 0 && errno == EINTR) {
			continue;
		} else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			wait_writable(1);
		} else {
			fail(w < 0 ? errno : 0);
		}
	}
	return failed ? -1 : static_cast<long>(n);
}

/* Before anything is written, so that running out of memory here is clean. */
void
out_open(void)
{
	out = open_output(drain);
	if (out == NULL)
		die(DIAG_NOMEM);
	setvbuf(out, buf, _IOFBF, sizeof buf);
}

void
outf(const char *fmt, ...)
{
	va_list ap;

	if (failed)
		return;
	va_start(ap, fmt);
	if (vfprintf(out, fmt, ap) < 0)
		fail(errno);
	va_end(ap);
	if (int err = output_error(out))
		fail(err);
}

int
out_flush(void)
{
	if (out != NULL) {
		if (fflush(out) != 0)
			fail(errno);
		if (int err = output_error(out))
			fail(err);
		close_output(out);
		out = NULL;
	}
	/* A file system may report a failed write only when it is closed. */
	if (!failed && sys_close(1) != 0 && errno != EINTR)
		fail(errno);
	int f = failed;
	failed = 0;
	return f;
}
