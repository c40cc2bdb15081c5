/* SPDX-License-Identifier: MIT */
/*
 * The POSIX systems: Linux with glibc or musl, the BSDs and macOS.
 * Standard output is a descriptor written with write(2) and waited for
 * with poll(2).
 */
#include "platform.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Here the words and the streams are as the system gives them. */
void
platform_init(int *, char ***)
{
}

#ifndef __GLIBC__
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
#endif

long
sys_write(int fd, const char *p, size_t n)
{
	long w = write(fd, p, n);
#if EWOULDBLOCK != EAGAIN
	/* POSIX lets a system give either for a write that would block. */
	if (w < 0 && errno == EWOULDBLOCK)
		errno = EAGAIN;
#endif
	return w;
}

int
sys_close(int fd)
{
	return close(fd);
}

/*
 * A wait is poll's, a second at a time; an error or a hang-up shows in the
 * next write.  The second is for a descriptor that poll never wakes for
 * although a write would fail at once: a UNIX socket whose peer has shut
 * its reading side says nothing to poll, and a wait with no end would hang
 * the tool for as long as the peer keeps the socket.  Where poll fails (a
 * descriptor limit of 0, no memory) the wait is a sleep, and poll is asked
 * again next time.  Where it said ready to a write that then took nothing,
 * the waits are sleeps until the descriptor takes something.
 */
enum { poll_ms = 1000 };

void
wait_writable(int fd, unsigned stalls)
{
	static bool said_ready;
	struct pollfd p = {fd, POLLOUT, 0};

	if (stalls == 1)
		said_ready = false;
	if (!said_ready) {
		int r = poll(&p, 1, poll_ms);
		if (r > 0)
			said_ready = true;
		if (r >= 0)
			return;
	}
	struct timespec t = {0, static_cast<long>(nap_ms(stalls)) * 1000000L};
	while (nanosleep(&t, &t) != 0 && errno == EINTR)
		;
}
