/* SPDX-License-Identifier: MIT */
#include "platform.h"

#include "pelmark.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <errno.h>
#include <poll.h>
#include <unistd.h>
#endif

#ifdef _WIN32
/*
 * The runtime builds the narrow argv by splitting the command line after
 * its conversion to the ANSI code page with best-fit mapping, so a
 * full-width digit reaches the tool as an ASCII one, and a full-width quote
 * or backslash as a real one, which can split or join words.  The wide
 * command line, split by the same rules and converted to UTF-8, keeps every
 * word as it was typed.  In text mode the C runtime would also turn each
 * "\r\n" into "\r\r\n".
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
	/*
	 * Words other than the process's own, as a test hands main, stay.  The
	 * start-up code hands main a copy of the runtime's words, so they are
	 * compared, not their addresses.
	 */
	if (*argc != __argc)
		return;
	for (int i = 0; i < *argc; i++)
		if (strcmp((*argv)[i], __argv[i]) != 0)
			return;
	/* It fails only for want of memory; the narrow words may hold look-alikes. */
	if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &newmode) != 0)
		die(DIAG_NOMEM);
	char **args = static_cast<char **>(calloc(static_cast<size_t>(wargc) + 1, sizeof(char *)));
	if (args == NULL)
		die(DIAG_NOMEM);
	for (int i = 0; i < wargc; i++) {
		int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, NULL, 0, NULL, NULL);
		args[i] = need(static_cast<char *>(malloc(n > 0 ? static_cast<size_t>(n) : 1)));
		args[i][0] = '\0';
		WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, args[i], n, NULL, NULL);
	}
	*argc = wargc;
	*argv = args;
	/* getopt names the program by the runtime's argv[0]: the same bytes as the usage line. */
	__argv = args;
	__argc = wargc;
}

/*
 * The system's own call, so that its error is read at once: the runtime's
 * _write reads a reader gone from a pipe as EINVAL, and may leave another
 * call's error behind.
 */
long
sys_write(int fd, const char *p, size_t n)
{
	HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
	DWORD w = 0;

	if (h == INVALID_HANDLE_VALUE) {
		errno = EBADF;
		return -1;
	}
	if (WriteFile(h, p, n > 1u << 30 ? 1u << 30 : static_cast<DWORD>(n), &w, NULL))
		return static_cast<long>(w);
	switch (GetLastError()) {
	case ERROR_BROKEN_PIPE:
	case ERROR_NO_DATA:
	case ERROR_PIPE_NOT_CONNECTED:
		errno = EPIPE;
		break;
	case ERROR_DISK_FULL:
	case ERROR_HANDLE_DISK_FULL:
		errno = ENOSPC;
		break;
	case ERROR_INVALID_HANDLE:
		errno = EBADF;
		break;
	case ERROR_ACCESS_DENIED:
		errno = EACCES;
		break;
	default:
		errno = EIO;
		break;
	}
	return -1;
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
 * No stream of this C runtime takes a write function, so the blocks are
 * formed here.  The longest command line is 32,766 UTF-16 characters, at
 * most 98,298 bytes in UTF-8, and no line of the tool is more than 30 bytes
 * longer than one of its arguments: every line fits one block.
 */
static size_t (*sink)(const char *, size_t);
static char block[128 * 1024];
static char *buf = block;
static size_t cap = sizeof block;
static size_t used;

bool
blocks_open(size_t (*s)(const char *, size_t))
{
	sink = s;
	return true;
}

int
blocks_vprintf(const char *fmt, va_list ap)
{
	va_list again;

	va_copy(again, ap);
	int n = vsnprintf(buf + used, cap - used, fmt, ap);
	if (n >= 0 && static_cast<size_t>(n) >= cap - used) {
		size_t full = used;
		used = 0;
		if (sink(buf, full) < full) {
			va_end(again);
			return -1;
		}
		if (static_cast<size_t>(n) >= cap) {
			buf = need(static_cast<char *>(malloc(static_cast<size_t>(n) + 1)));
			cap = static_cast<size_t>(n) + 1;
		}
		n = vsnprintf(buf, cap, fmt, again);
	}
	va_end(again);
	if (n > 0)
		used += static_cast<size_t>(n);
	return n;
}

void
blocks_close(void)
{
	size_t full = used;

	used = 0;
	if (full > 0)
		sink(buf, full);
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
