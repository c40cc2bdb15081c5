/* SPDX-License-Identifier: MIT */
/*
 * Windows, built with mingw-w64.  The words come from the wide command
 * line, and standard output is written with WriteFile, whose errors are
 * read at once.
 */
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "pelmark.h"

/* A test build puts a fault shim in the place of the system's write and close. */
#ifdef PELMARK_FAULTS
BOOL fault_write(HANDLE, const void *, DWORD, DWORD *);
BOOL fault_pipe_state(HANDLE, DWORD *);
int fault_close(int);
#define WriteFile(h, p, n, w, o) fault_write(h, p, n, w)
#define GetNamedPipeHandleStateW(h, state, a, b, c, d, e) fault_pipe_state(h, state)
#define _close(fd) fault_close(fd)
#endif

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
	/* It fails only for want of memory; the narrow words may hold look-alikes. */
	if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &newmode) != 0)
		die(DIAG_NOMEM);
	char **args = static_cast<char **>(calloc(static_cast<size_t>(wargc) + 1, sizeof(char *)));
	if (args == NULL)
		die(DIAG_NOMEM);
	for (int i = 0; i < wargc; i++) {
		/* The byte more holds the end of a word that could not be converted. */
		int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, NULL, 0, NULL, NULL);
		args[i] = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
		if (args[i] == NULL)
			die(DIAG_NOMEM);
		args[i][0] = '\0';
		WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, args[i], n, NULL, NULL);
	}
	*argc = wargc;
	*argv = args;
}

/* Environment names ignore case here, and getenv knows it. */
bool
posixly_correct(void)
{
	return getenv("POSIXLY_CORRECT") != NULL;
}

/*
 * A pipe in PIPE_NOWAIT mode takes nothing when it is full, and says no
 * more: that is a reader that has not caught up, to be waited for.  So is
 * a pipe whose mode cannot be read, as from the server end of an outbound
 * pipe, which may not read its own state.  A write that takes nothing from
 * a pipe known to be in wait mode, or from anything else, is the device
 * failing.
 */
static bool
may_be_nowait(HANDLE h)
{
	DWORD state = 0;

	return GetFileType(h) == FILE_TYPE_PIPE &&
	       (!GetNamedPipeHandleStateW(h, &state, NULL, NULL, NULL, NULL, 0) ||
		(state & PIPE_NOWAIT) != 0);
}

static bool waiting_for_reader; /* the last write met a full no-wait pipe */

/*
 * The system's own call, so that its error is read at once: the runtime's
 * _write reads a reader gone from a pipe as EINVAL, and may leave another
 * call's error behind.  Every failure sets errno itself.
 */
long
sys_write(int fd, const char *p, size_t n)
{
	HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
	DWORD w = 0;

	/* A standard handle that was never given is still a descriptor, whose write fails. */
	if (WriteFile(h, p, static_cast<DWORD>(n), &w, NULL)) {
		/* A reader away for minutes costs a query of the pipe per wait, not per round. */
		waiting_for_reader = w == 0 && (waiting_for_reader || may_be_nowait(h));
		if (waiting_for_reader) {
			errno = EAGAIN;
			return -1;
		}
		return static_cast<long>(w);
	}
	waiting_for_reader = false;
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

/*
 * No call waits for room in a pipe, so the wait is a sleep.  A reader of a
 * no-wait pipe may stay away for minutes, so its naps double on to half a
 * second: some two rounds a second after the first, each served within
 * half a second of the reader's return.  A device that takes nothing has
 * the short naps, and is given up on within a few tenths of a second.
 */
void
wait_writable(int, unsigned stalls)
{
	Sleep(waiting_for_reader ? (stalls < 10 ? 1u << (stalls - 1) : 500u) : nap_ms(stalls));
}
