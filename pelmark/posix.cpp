/* SPDX-License-Identifier: MIT */
/*
 * The POSIX systems: Linux with glibc or musl, the BSDs and macOS.
 * Standard output is a descriptor written with write(2) and waited for
 * with poll(2), and the blocks are a C library stream with a write
 * function of the tool's own.
 */
#include "platform.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

bool
platform_init(int *, char ***)
{
	return true;
}

#ifdef __APPLE__
extern char **environ; /* which its unistd.h leaves out */
#endif

/*
 * getenv compares the name with every variable in full, which costs a
 * static binary a fifth of its start in an everyday environment; the first
 * byte rules out nearly all of them.
 */
bool
posixly_correct(void)
{
	static const char name[] = "POSIXLY_CORRECT=";

	for (char **e = environ; *e != NULL; e++)
		if (**e == 'P' && strncmp(*e, name, sizeof name - 1) == 0)
			return true;
	return false;
}

long
sys_write(int fd, const char *p, size_t n)
{
	return write(fd, p, n);
}

int
sys_close(int fd)
{
	return close(fd);
}

/*
 * A wait is poll's, for as long as it takes; an error or a hang-up shows in
 * the next write.  Where poll fails (a descriptor limit below 2, no memory)
 * the wait is a sleep, and poll is asked again next time.  Where it said
 * ready to a write that then took nothing, the waits are sleeps until the
 * descriptor takes something.
 */
void
wait_writable(int fd, unsigned stalls)
{
	static bool said_ready;
	struct pollfd p = {fd, POLLOUT, 0};

	if (stalls == 1)
		said_ready = false;
	if (!said_ready && poll(&p, 1, -1) >= 0) {
		said_ready = true;
		return;
	}
	struct timespec t = {0, static_cast<long>(nap_ms(stalls)) * 1000000L};
	while (nanosleep(&t, &t) != 0 && errno == EINTR)
		;
}

/*
 * A stream of the C library with a write function of the tool's own, so
 * that its blocks, and the long lines that it writes through, all go to
 * sink.  Each library has its word for failure: a short count, or -1.
 */
static size_t (*sink)(const char *, size_t);
static FILE *blocks;
static char block[64 * 1024];

#ifdef __APPLE__
static int
sink_write(void *, const char *p, int n)
{
	size_t w = sink(p, static_cast<size_t>(n));
	return w == 0 && n > 0 ? -1 : static_cast<int>(w);
}

static FILE *
open_sink(void)
{
	return funopen(NULL, NULL, sink_write, NULL, NULL);
}
#else
static ssize_t
sink_write(void *, const char *p, size_t n)
{
	return static_cast<ssize_t>(sink(p, n));
}

static FILE *
open_sink(void)
{
	return fopencookie(NULL, "w", {NULL, sink_write, NULL, NULL});
}
#endif

bool
blocks_open(size_t (*s)(const char *, size_t))
{
	sink = s;
	blocks = open_sink();
	if (blocks == NULL)
		return false;
	setvbuf(blocks, block, _IOFBF, sizeof block);
	return true;
}

int
blocks_vprintf(const char *fmt, va_list ap)
{
	return vfprintf(blocks, fmt, ap);
}

void
blocks_close(void)
{
	if (blocks != NULL)
		fclose(blocks);
	blocks = NULL;
}
