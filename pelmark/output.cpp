/* SPDX-License-Identifier: MIT */
#include <errno.h>

#include "pelmark.h"
#include "platform.h"

/*
 * A plain stdio stream drops a block whose write failed, or would have
 * blocked, and goes on with the next one, so a reader could get G-code
 * with lines missing or spliced together, or lose a diagnostic.  Here both
 * streams go out through drain, which waits out a descriptor that is full
 * and non-blocking, whenever and by whomever it was made so, and writes
 * nothing to a stream after its first failed write: its reader has the
 * whole text or an exact prefix of it.  The blocks are the tool's own, so
 * neither stream needs an allocation or a FILE.
 */
struct stream {
	int fd;
	char *block;
	size_t size, used;
	int failed; /* the failing write's errno */
};

/*
 * Standard output's block first, in a fixed order: its first page is then
 * the one that holds the small statics before it, and a run that says
 * nothing on standard error touches no page of the other block, so a
 * static binary starts with a page fault less.
 */
static struct {
	char out[64 * 1024], err[4 * 1024];
} blocks;
static stream out = {1, blocks.out, sizeof blocks.out, 0, 0};
static stream err = {2, blocks.err, sizeof blocks.err, 0, 0};

/* The first failure is the one to report, always with a reason. */
static void
fail(stream &s, int e)
{
	s.failed = e != 0 ? e : EIO;
}

/*
 * A write that takes no bytes and gives no error may be a device that is
 * busy for a moment; this many in a row, each after a wait, is one that
 * takes nothing, reported as the device failing.
 */
enum { zero_writes = 16 };

static void
drain(stream &s, const char *p, size_t n)
{
	size_t done = 0;
	unsigned stalls = 0, zeros = 0; /* writes in a row that took nothing */

	while (done < n && !s.failed) {
		long w = sys_write(s.fd, p + done, n - done);
		if (w > 0) {
			done += static_cast<size_t>(w);
			stalls = zeros = 0;
		} else if (w < 0 && errno == EINTR) {
			continue;
		} else if ((w < 0 && errno == EAGAIN) || (w == 0 && ++zeros < zero_writes)) {
			wait_writable(s.fd, ++stalls);
		} else {
			fail(s, w < 0 ? errno : EIO);
		}
	}
}

static void
send(stream &s)
{
	drain(s, s.block, s.used);
	s.used = 0;
}

/*
 * Byte by byte: strlen and memcpy would be two more functions for the
 * dynamic loader to bind at every start, which costs more than all the
 * copying of a usual run.
 */
static void
put(stream &s, const char *text)
{
	for (const char *p = text; *p != '\0'; p++) {
		if (s.used == s.size)
			send(s);
		s.block[s.used++] = *p;
	}
}

void
out_text(const char *text)
{
	put(out, text);
}

void
out_line(const char *text)
{
	put(out, text);
	put(out, "\r\n");
}

void
out_send(void)
{
	send(out);
}

int
out_flush(void)
{
	send(out);
	/* A file system may report a failed write only when it is closed. */
	if (!out.failed && sys_close(1) != 0 && errno != EINTR)
		fail(out, errno);
	int f = out.failed;
	out.failed = 0;
	return f;
}

void
err_text(const char *text)
{
	put(err, text);
}

void
err_send(void)
{
	send(err);
}

int
err_flush(void)
{
	send(err);
	int f = err.failed;
	err.failed = 0;
	return f;
}
