/* SPDX-License-Identifier: MIT */
// The fault shim of the Windows test build of the tool, which calls these
// in the place of WriteFile and _close, with the faults of the preloaded
// library on other systems (faults.cpp), read from the same variables:
// - PELMARK_WRITE_FAIL=AT:ERRNO[:N|:once|:MSms]: EIO, ENOSPC, EPIPE, EACCES
//   and EBADF come as the errors that Windows gives for them, with errno left at
//   EAGAIN, which the tool must not read; EAGAIN as a write that succeeds
//   and takes nothing from a pipe that says it is in PIPE_NOWAIT mode, as
//   a full one does; 0 as such a write to a pipe in wait mode;
// - PELMARK_WRITE_FD=2 puts those write faults on standard error instead;
// - PELMARK_WIN_ERROR=N: the failing writes give the Windows error N
//   instead;
// - PELMARK_PIPE_STATE_DENIED=1 refuses every query of a pipe's state, as
//   the server end of an outbound pipe does;
// - PELMARK_FAIL_AT=N makes the N-th allocation of the run fail, and at
//   exit how many the run made goes to the file PELMARK_ALLOC_COUNT;
//   PELMARK_FORMAT_FAIL=N the N-th formatting, and PELMARK_ARGS_FAIL=1 the
//   runtime's reading of the wide command line, as for want of memory;
//   the link puts these in the place of malloc, calloc, vsnprintf and
//   __wgetmainargs;
// - PELMARK_CLOSE_FAIL=ERRNO closes the descriptor and then reports ERRNO;
// - PELMARK_IO_TRACE=FILE: at exit, "zN cpuM": how many of the system's
//   writes to standard output took nothing, and the CPU time in ms from the
//   first of them to the exit.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "fault_plan.h"

namespace
{
struct {
	bool read, writes;
	DWORD which; /* the standard handle whose writes fail */
	unsigned long at, written;
	int err;
	budget faults;
	bool nowait;    /* the pipe says it is in PIPE_NOWAIT mode */
	bool wait_mode; /* the pipe says it is in wait mode */
	bool state_denied;
	int close_err;
	DWORD win_error;
	unsigned long zeros;
	double cpu_at_first_zero;
} io;

double
cpu_ms()
{
	FILETIME c, e, k, u;
	if (!GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u))
		return -1;
	auto ticks = [](const FILETIME &t) {
		return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
	};
	return static_cast<double>(ticks(k) + ticks(u)) / 1e4;
}

__attribute__((destructor)) void
write_trace()
{
	const char *path = getenv("PELMARK_IO_TRACE");
	if (path == nullptr)
		return;
	if (FILE *f = fopen(path, "w")) {
		fprintf(f, "z%lu cpu%.1f\n", io.zeros,
			io.zeros > 0 ? cpu_ms() - io.cpu_at_first_zero : 0.0);
		fclose(f);
	}
}

void
read_io()
{
	io.read = true;
	const char *fd = getenv("PELMARK_WRITE_FD");
	io.which = fd != nullptr && atoi(fd) == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
	if (const char *s = getenv("PELMARK_WRITE_FAIL")) {
		io.writes = true;
		parse_write_fault(s, io.at, io.err, io.faults);
	}
	if (const char *s = getenv("PELMARK_CLOSE_FAIL"))
		io.close_err = atoi(s);
	io.state_denied = getenv("PELMARK_PIPE_STATE_DENIED") != nullptr;
	if (const char *s = getenv("PELMARK_WIN_ERROR"))
		io.win_error = strtoul(s, nullptr, 10);
}

DWORD
windows_error(int err)
{
	switch (err) {
	case ENOSPC:
		return ERROR_DISK_FULL;
	case EPIPE:
		return ERROR_NO_DATA;
	case EACCES:
		return ERROR_ACCESS_DENIED;
	case EBADF:
		return ERROR_INVALID_HANDLE;
	default:
		return ERROR_GEN_FAILURE;
	}
}
} // namespace

BOOL
fault_write(HANDLE h, const void *p, DWORD n, DWORD *w)
{
	if (!io.read)
		read_io();
	bool out = h == GetStdHandle(io.which);
	if (out && io.writes) {
		if (io.written >= io.at && io.faults.take()) {
			*w = 0;
			io.nowait = io.err == EAGAIN;
			io.wait_mode = io.err == 0;
			if (io.err == 0 || io.err == EAGAIN)
				return TRUE;
			errno = EAGAIN;
			SetLastError(io.win_error != 0 ? io.win_error : windows_error(io.err));
			return FALSE;
		}
		if (io.written < io.at && n > io.at - io.written)
			n = static_cast<DWORD>(io.at - io.written);
	}
	BOOL ok = WriteFile(h, p, n, w, nullptr);
	if (out && ok)
		io.written += *w;
	if (ok && *w == 0 && h == GetStdHandle(STD_OUTPUT_HANDLE) && io.zeros++ == 0)
		io.cpu_at_first_zero = cpu_ms();
	return ok;
}

BOOL
fault_pipe_state(HANDLE h, DWORD *state)
{
	if (!io.read)
		read_io();
	if (io.state_denied) {
		SetLastError(ERROR_ACCESS_DENIED);
		return FALSE;
	}
	if (io.nowait || io.wait_mode) {
		*state = io.nowait ? PIPE_NOWAIT : PIPE_WAIT;
		return TRUE;
	}
	return GetNamedPipeHandleStateW(h, state, nullptr, nullptr, nullptr, nullptr, 0);
}

int
fault_close(int fd)
{
	if (!io.read)
		read_io();
	int r = _close(fd);
	if (fd == 1 && r == 0 && io.close_err != 0) {
		errno = io.close_err;
		return -1;
	}
	return r;
}

/*
 * Allocations and formatting, by count, from the tool's reading of the
 * wide command line on: the C runtime's start before it, and what gcov's
 * writer of counters allocates at exit in a coverage build, are not the
 * tool's.  The handler that marks the exit is given then, after the one
 * that writes the counters, and so runs before it.
 */
namespace
{
unsigned long allocations, formats;
bool armed, exiting;
/* Read when armed: a static set on first use would allocate its guard. */
unsigned long fail_alloc_at, fail_format_at;

unsigned long
from_env(const char *name)
{
	const char *s = getenv(name);
	return s != nullptr ? strtoul(s, nullptr, 10) : 0;
}

void
arm()
{
	atexit([] {
		exiting = true;
		if (const char *path = getenv("PELMARK_ALLOC_COUNT"))
			if (FILE *f = fopen(path, "w")) {
				fprintf(f, "%lu\n", allocations);
				fclose(f);
			}
	});
	fail_alloc_at = from_env("PELMARK_FAIL_AT");
	fail_format_at = from_env("PELMARK_FORMAT_FAIL");
	armed = true;
}

bool
allocation_fails()
{
	return armed && !exiting && ++allocations == fail_alloc_at;
}
} // namespace

extern "C" {
void *__real_malloc(size_t);
void *__real_calloc(size_t, size_t);
int __real___mingw_vsnprintf(char *, size_t, const char *, va_list);
int __real___wgetmainargs(int *, wchar_t ***, wchar_t ***, int, void *);

void *
__wrap_malloc(size_t n)
{
	if (allocation_fails()) {
		errno = ENOMEM;
		return nullptr;
	}
	return __real_malloc(n);
}

void *
__wrap_calloc(size_t n, size_t size)
{
	if (allocation_fails()) {
		errno = ENOMEM;
		return nullptr;
	}
	return __real_calloc(n, size);
}

int
__wrap___mingw_vsnprintf(char *s, size_t n, const char *fmt, va_list ap)
{
	if (armed && !exiting && ++formats == fail_format_at) {
		errno = EOVERFLOW;
		return -1;
	}
	return __real___mingw_vsnprintf(s, n, fmt, ap);
}

int
__wrap___wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int glob, void *mode)
{
	arm();
	if (getenv("PELMARK_ARGS_FAIL") != nullptr)
		return -1;
	return __real___wgetmainargs(argc, argv, env, glob, mode);
}
}
