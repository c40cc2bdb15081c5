/* SPDX-License-Identifier: MIT */
// The fault shim of the Windows test build of the tool, which calls these
// in the place of WriteFile and _close, with the faults of the preloaded
// library on other systems (faults.cpp), read from the same variables:
// - PELMARK_WRITE_FAIL=AT:ERRNO[:N|:once|:MSms]: EIO, ENOSPC and EPIPE
//   come as the errors that Windows gives for them, with errno left at
//   EAGAIN, which the tool must not read; EAGAIN as a write that succeeds
//   and takes nothing from a pipe that says it is in PIPE_NOWAIT mode, as
//   a full one does; 0 as such a write to a pipe in wait mode;
// - PELMARK_CLOSE_FAIL=ERRNO closes the descriptor and then reports ERRNO.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "fault_plan.h"

namespace
{
struct {
	bool read, writes;
	unsigned long at, written;
	int err;
	budget faults;
	bool nowait; /* the pipe says it is in PIPE_NOWAIT mode */
	int close_err;
} io;

void
read_io()
{
	io.read = true;
	if (const char *s = getenv("PELMARK_WRITE_FAIL")) {
		io.writes = true;
		parse_write_fault(s, io.at, io.err, io.faults);
	}
	if (const char *s = getenv("PELMARK_CLOSE_FAIL"))
		io.close_err = atoi(s);
}

DWORD
windows_error(int err)
{
	switch (err) {
	case ENOSPC:
		return ERROR_DISK_FULL;
	case EPIPE:
		return ERROR_NO_DATA;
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
	bool out = h == GetStdHandle(STD_OUTPUT_HANDLE);
	if (out && io.writes) {
		if (io.written >= io.at && io.faults.take()) {
			*w = 0;
			io.nowait = io.err == EAGAIN;
			if (io.err == 0 || io.err == EAGAIN)
				return TRUE;
			errno = EAGAIN;
			SetLastError(windows_error(io.err));
			return FALSE;
		}
		if (io.written < io.at && n > io.at - io.written)
			n = static_cast<DWORD>(io.at - io.written);
	}
	BOOL ok = WriteFile(h, p, n, w, nullptr);
	if (out && ok)
		io.written += *w;
	return ok;
}

BOOL
fault_pipe_state(HANDLE h, DWORD *state)
{
	if (io.nowait) {
		*state = PIPE_NOWAIT;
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
