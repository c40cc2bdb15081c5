/* SPDX-License-Identifier: MIT */
#include "platform.h"

#include "pelmark.h"

#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#ifdef _WIN32
/*
 * A narrow argv comes through the ANSI code page with best-fit mapping, so
 * a full-width digit would reach the tool as an ASCII one.  The wide
 * command line, converted to UTF-8, keeps every non-ASCII character
 * non-ASCII.  In text mode the C runtime would also turn each "\r\n" into
 * "\r\r\n".
 */
extern "C" int __wgetmainargs(int *, wchar_t ***, wchar_t ***, int, void *);

void
platform_init(int *argc, char ***argv)
{
	int wargc;
	wchar_t **wargv, **wenv;
	int newmode = 0;

	_setmode(1, _O_BINARY);
	_setmode(2, _O_BINARY);
	/* Words other than the process's own, as a test hands main, stay. */
	if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &newmode) != 0 || wargc != *argc)
		return;
	/* Out of memory ends the run: the narrow words may hold look-alikes. */
	void *words = calloc(static_cast<size_t>(wargc) + 1, sizeof(char *));
	if (words == NULL)
		die(DIAG_NOMEM);
	char **args = static_cast<char **>(words);
	for (int i = 0; i < wargc; i++) {
		int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, NULL, 0, NULL, NULL);
		args[i] = need(static_cast<char *>(malloc(n > 0 ? static_cast<size_t>(n) : 1)));
		args[i][0] = '\0';
		WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, args[i], n, NULL, NULL);
	}
	*argc = wargc;
	*argv = args;
}

long
sys_write(int fd, const char *p, size_t n)
{
	return _write(fd, p, n > 1u << 30 ? 1u << 30 : static_cast<unsigned>(n));
}

int
sys_close(int fd)
{
	return _close(fd);
}

/* The C runtime's descriptors always block. */
void
wait_writable(int)
{
}

/*
 * No stream here takes a write function of its own.  A blocking stdout
 * that stops at the first failed write still leaves a clean prefix, but
 * the C runtime reports the failure only in the stream's error flag.
 */
FILE *
open_output(long (*)(const char *, size_t))
{
	return stdout;
}

void
close_output(FILE *)
{
}

int
output_error(FILE *f)
{
	if (!ferror(f))
		return 0;
	/* The runtime reads a reader gone from a pipe as EINVAL. */
	switch (GetLastError()) {
	case ERROR_BROKEN_PIPE:
	case ERROR_NO_DATA:
	case ERROR_PIPE_NOT_CONNECTED:
		return EPIPE;
	default:
		return errno != 0 ? errno : -1;
	}
}

#else

void
platform_init(int *, char ***)
{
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

void
wait_writable(int fd)
{
	struct pollfd p = {fd, POLLOUT, 0};

	/* An error or hang-up shows in the next write. */
	poll(&p, 1, -1);
}

static long (*sink)(const char *, size_t);

#ifdef __APPLE__
static int
sink_write(void *, const char *p, int n)
{
	return static_cast<int>(sink(p, static_cast<size_t>(n)));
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
	return sink(p, n);
}

static FILE *
open_sink(void)
{
	return fopencookie(NULL, "w", {NULL, sink_write, NULL, NULL});
}
#endif

/*
 * Only a non-blocking descriptor needs writes that wait.  On a blocking one
 * the C library's own stdout stops short at its first failed write, and the
 * caller stops with it, which leaves the same clean prefix for less work at
 * start-up.
 */
FILE *
open_output(long (*write)(const char *, size_t))
{
	int flags = fcntl(1, F_GETFL);

	if (flags == -1 || !(flags & O_NONBLOCK))
		return stdout;
	sink = write;
	return open_sink();
}

void
close_output(FILE *f)
{
	if (f != stdout)
		fclose(f);
}

/* Here a failed write always fails the call that made it, with its errno. */
int
output_error(FILE *)
{
	return 0;
}
#endif

/*
 * glibc's getopt permutes and reads POSIXLY_CORRECT itself.  Elsewhere
 * (musl, the BSDs, macOS, mingw-w64) plain getopt stops at the first
 * operand, but getopt_long with no long options follows the GNU
 * conventions; a leading "+" asks it to stop at the first operand.
 */
#ifdef __GLIBC__
int
next_option(int argc, char *argv[], const char *opts)
{
	return getopt(argc, argv, opts);
}
#else
#ifdef _WIN32
static bool
posixly_correct(void)
{
	return getenv("POSIXLY_CORRECT") != NULL;
}
#else
extern char **environ;

/*
 * getenv compares the name with every variable in full, which costs a
 * static binary a fifth of its start in an everyday environment; the first
 * byte rules out nearly all of them.
 */
static bool
posixly_correct(void)
{
	static const char name[] = "POSIXLY_CORRECT=";

	for (char **e = environ; *e != NULL; e++)
		if (**e == 'P' && strncmp(*e, name, sizeof name - 1) == 0)
			return true;
	return false;
}
#endif

int
next_option(int argc, char *argv[], const char *opts)
{
	static const struct option none[] = {{NULL, 0, NULL, 0}};
	static char posix[64] = "+";
	static int strict = -1;

	if (strict < 0) {
		strict = posixly_correct();
		for (size_t i = 0; opts[i] != '\0' && i + 2 < sizeof posix; i++)
			posix[i + 1] = opts[i];
	}
	return getopt_long(argc, argv, strict ? posix : opts, none, NULL);
}
#endif
