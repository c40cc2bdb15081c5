/* SPDX-License-Identifier: MIT */
#include <errno.h>

#include "pelmark.h"
#include "platform.h"

/*
 * A plain stdout drops a block whose write failed, or would have blocked,
 * and goes on with the next one, so a reader could get G-code with lines
 * missing or spliced together.  Here every block goes out through drain,
 * which waits out a descriptor that is full and non-blocking, whenever and
 * by whomever it was made so, and writes nothing after the first failed
 * write: the reader has the whole output or an exact prefix of it.  The
 * blocks are the tool's own, so standard output needs no allocation and
 * no stream.
 */
static int failed; /* the failing write's errno */
static char block[64 * 1024];
static size_t used;

/* The first failure is the one to report, always with a reason. */
static void
fail(int err)
{
	if (!failed)
		failed = err != 0 ? err : EIO;
}

/*
 * A write that takes no bytes and gives no error may be a device that is
 * busy for a moment; this many in a row, each after a wait, is one that
 * takes nothing, reported as the device failing.
 */
enum { zero_writes = 16 };

static void
drain(const char *p, size_t n)
{
	size_t done = 0;
	unsigned stalls = 0, zeros = 0; /* writes in a row that took nothing */

	while (done < n && !failed) {
		long w = sys_write(1, p + done, n - done);
		if (w > 0) {
			done += static_cast<size_t>(w);
			stalls = zeros = 0;
		} else if (w < 0 && errno == EINTR) {
			continue;
		} else if ((w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ||
			   (w == 0 && ++zeros < zero_writes)) {
			wait_writable(1, ++stalls);
		} else {
			fail(w < 0 ? errno : EIO);
		}
	}
}

/*
 * Byte by byte: strlen and memcpy would be two more functions for the
 * dynamic loader to bind at every start, which costs more than all the
 * copying of a usual run.
 */
void
out_text(const char *text)
{
	for (const char *p = text; *p != '\0'; p++) {
		if (used == sizeof block) {
			drain(block, used);
			used = 0;
		}
		block[used++] = *p;
	}
}

void
out_line(const char *text)
{
	out_text(text);
	out_text("\r\n");
}

void
out_send(void)
{
	drain(block, used);
	used = 0;
}

int
out_flush(void)
{
	out_send();
	/* A file system may report a failed write only when it is closed. */
	if (!failed && sys_close(1) != 0 && errno != EINTR)
		fail(errno);
	int f = failed;
	failed = 0;
	return f;
}
