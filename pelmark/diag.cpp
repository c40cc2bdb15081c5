/* SPDX-License-Identifier: MIT */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pelmark.h"

/*
 * Every diagnostic is one whole line with no program name in front, so that
 * a script can compare it as it stands.
 */
static const char *const diag_text[] = {
	/* in the order of enum diag */
	"Speed requires a numeric argument!\n",
	"Dwell requires a numeric argument!\n",
	"Extruder temperature requires a numeric argument!\n",
	"Extruder flowrate requires a numeric argument!\n",
	"Invalid coordinate formatting.\n",
	"Rapid movement requires at least one movement.\n",
	"Linear movement requires at least one movement.\n",
	"Argument to extrude must be one of on, reverse, or off.\n",
	"Must specify at least one of the x, y, or z axes to be zeroed!\n",
	"Out of memory.\n",
};

static_assert(sizeof diag_text / sizeof diag_text[0] == DIAG_COUNT);

static const char write_failed_text[] = "Error writing standard output";

/*
 * Why a write or a close of standard output failed, in one wording on
 * every system: each C library words its errors its own way ("I/O error",
 * "Message too large"), and a script that compares the line must not care
 * which one the binary was linked with.  These are glibc's words.
 */
static const struct {
	int err;
	const char *text;
} reason_text[] = {
	{EPERM, "Operation not permitted"},
	{EIO, "Input/output error"},
	{ENXIO, "No such device or address"},
	{EBADF, "Bad file descriptor"},
	{EAGAIN, "Resource temporarily unavailable"},
	{ENOMEM, "Cannot allocate memory"},
	{EACCES, "Permission denied"},
	{EFAULT, "Bad address"},
	{EBUSY, "Device or resource busy"},
	{ENODEV, "No such device"},
	{EISDIR, "Is a directory"},
	{EINVAL, "Invalid argument"},
	{EFBIG, "File too large"},
	{ENOSPC, "No space left on device"},
	{ESPIPE, "Illegal seek"},
	{EROFS, "Read-only file system"},
	{EPIPE, "Broken pipe"},
	{EINTR, "Interrupted system call"},
	{EOVERFLOW, "Value too large for defined data type"},
	{EDESTADDRREQ, "Destination address required"},
	{EMSGSIZE, "Message too long"},
	{EOPNOTSUPP, "Operation not supported"},
	{ENETDOWN, "Network is down"},
	{ENETUNREACH, "Network is unreachable"},
	{ECONNABORTED, "Software caused connection abort"},
	{ECONNRESET, "Connection reset by peer"},
	{ENOBUFS, "No buffer space available"},
	{ENOTCONN, "Transport endpoint is not connected"},
	{ETIMEDOUT, "Connection timed out"},
	{ECONNREFUSED, "Connection refused"},
	{EHOSTUNREACH, "No route to host"},
#ifdef EDQUOT
	{EDQUOT, "Disk quota exceeded"},
#endif
#ifdef ESTALE
	{ESTALE, "Stale file handle"},
#endif
#ifdef ESHUTDOWN
	{ESHUTDOWN, "Cannot send after transport endpoint shutdown"},
#endif
#ifdef EREMOTEIO
	{EREMOTEIO, "Remote I/O error"},
#endif
};

const char *
write_reason(int err)
{
	for (size_t i = 0; i < sizeof reason_text / sizeof reason_text[0]; i++)
		if (reason_text[i].err == err)
			return reason_text[i].text;
	return strerror(err);
}

void
die(diag d)
{
	fputs(diag_text[d], stderr);
	exit(1);
}

char *
need(char *p)
{
	if (p == NULL)
		die(DIAG_NOMEM);
	return p;
}

void
write_failed(int err)
{
	fprintf(stderr, "%s: %s\n", write_failed_text, write_reason(err));
}
