/* SPDX-License-Identifier: MIT */
#include <errno.h>
#include <stdio.h>

#include "pelmark.h"

/*
 * Why a write or a close of standard output failed, in one wording on
 * every system: each C library words its errors its own way ("I/O error",
 * "Message too large", "No error information"), and a script that
 * compares the line must not care which one the binary was linked with.
 * These are glibc's words for every error it names, looked up by name, so
 * that a system that numbers its errors otherwise still gives them; a name
 * that one system makes another's alias is listed all the same, and the
 * first of equal numbers holds.  EDEADLOCK is not: where it is a number of
 * its own (powerpc), glibc has no words for it.  The names that the C
 * standard and POSIX give every system the tool builds for stand bare; the
 * others only where the system has them.  The texts are held in the rows,
 * not pointed to: a table of pointers is data that the dynamic loader
 * relocates at every start, a pointer at a time, for a table that only a
 * failed write reads.
 */
static const struct {
	int err;
	char text[sizeof "Invalid or incomplete multibyte or wide character"];
} reason_text[] = {
	{EPERM, "Operation not permitted"},
	{ENOENT, "No such file or directory"},
	{ESRCH, "No such process"},
	{EINTR, "Interrupted system call"},
	{EIO, "Input/output error"},
	{ENXIO, "No such device or address"},
	{E2BIG, "Argument list too long"},
	{ENOEXEC, "Exec format error"},
	{EBADF, "Bad file descriptor"},
	{ECHILD, "No child processes"},
	{EAGAIN, "Resource temporarily unavailable"},
#ifdef EWOULDBLOCK
	{EWOULDBLOCK, "Resource temporarily unavailable"},
#endif
	{ENOMEM, "Cannot allocate memory"},
	{EACCES, "Permission denied"},
	{EFAULT, "Bad address"},
#ifdef ENOTBLK
	{ENOTBLK, "Block device required"},
#endif
	{EBUSY, "Device or resource busy"},
	{EEXIST, "File exists"},
	{EXDEV, "Invalid cross-device link"},
	{ENODEV, "No such device"},
	{ENOTDIR, "Not a directory"},
	{EISDIR, "Is a directory"},
	{EINVAL, "Invalid argument"},
	{ENFILE, "Too many open files in system"},
	{EMFILE, "Too many open files"},
	{ENOTTY, "Inappropriate ioctl for device"},
#ifdef ETXTBSY
	{ETXTBSY, "Text file busy"},
#endif
	{EFBIG, "File too large"},
	{ENOSPC, "No space left on device"},
	{ESPIPE, "Illegal seek"},
	{EROFS, "Read-only file system"},
	{EMLINK, "Too many links"},
	{EPIPE, "Broken pipe"},
	{EDOM, "Numerical argument out of domain"},
	{ERANGE, "Numerical result out of range"},
	{EDEADLK, "Resource deadlock avoided"},
	{ENAMETOOLONG, "File name too long"},
	{ENOLCK, "No locks available"},
	{ENOSYS, "Function not implemented"},
	{ENOTEMPTY, "Directory not empty"},
#ifdef ELOOP
	{ELOOP, "Too many levels of symbolic links"},
#endif
#ifdef ENOMSG
	{ENOMSG, "No message of desired type"},
#endif
#ifdef EIDRM
	{EIDRM, "Identifier removed"},
#endif
#ifdef ECHRNG
	{ECHRNG, "Channel number out of range"},
#endif
#ifdef EL2NSYNC
	{EL2NSYNC, "Level 2 not synchronized"},
#endif
#ifdef EL3HLT
	{EL3HLT, "Level 3 halted"},
#endif
#ifdef EL3RST
	{EL3RST, "Level 3 reset"},
#endif
#ifdef ELNRNG
	{ELNRNG, "Link number out of range"},
#endif
#ifdef EUNATCH
	{EUNATCH, "Protocol driver not attached"},
#endif
#ifdef ENOCSI
	{ENOCSI, "No CSI structure available"},
#endif
#ifdef EL2HLT
	{EL2HLT, "Level 2 halted"},
#endif
#ifdef EBADE
	{EBADE, "Invalid exchange"},
#endif
#ifdef EBADR
	{EBADR, "Invalid request descriptor"},
#endif
#ifdef EXFULL
	{EXFULL, "Exchange full"},
#endif
#ifdef ENOANO
	{ENOANO, "No anode"},
#endif
#ifdef EBADRQC
	{EBADRQC, "Invalid request code"},
#endif
#ifdef EBADSLT
	{EBADSLT, "Invalid slot"},
#endif
#ifdef EBFONT
	{EBFONT, "Bad font file format"},
#endif
#ifdef ENOSTR
	{ENOSTR, "Device not a stream"},
#endif
#ifdef ENODATA
	{ENODATA, "No data available"},
#endif
#ifdef ETIME
	{ETIME, "Timer expired"},
#endif
#ifdef ENOSR
	{ENOSR, "Out of streams resources"},
#endif
#ifdef ENONET
	{ENONET, "Machine is not on the network"},
#endif
#ifdef ENOPKG
	{ENOPKG, "Package not installed"},
#endif
#ifdef EREMOTE
	{EREMOTE, "Object is remote"},
#endif
#ifdef ENOLINK
	{ENOLINK, "Link has been severed"},
#endif
#ifdef EADV
	{EADV, "Advertise error"},
#endif
#ifdef ESRMNT
	{ESRMNT, "Srmount error"},
#endif
#ifdef ECOMM
	{ECOMM, "Communication error on send"},
#endif
#ifdef EPROTO
	{EPROTO, "Protocol error"},
#endif
#ifdef EMULTIHOP
	{EMULTIHOP, "Multihop attempted"},
#endif
#ifdef EDOTDOT
	{EDOTDOT, "RFS specific error"},
#endif
#ifdef EBADMSG
	{EBADMSG, "Bad message"},
#endif
#ifdef EOVERFLOW
	{EOVERFLOW, "Value too large for defined data type"},
#endif
#ifdef ENOTUNIQ
	{ENOTUNIQ, "Name not unique on network"},
#endif
#ifdef EBADFD
	{EBADFD, "File descriptor in bad state"},
#endif
#ifdef EREMCHG
	{EREMCHG, "Remote address changed"},
#endif
#ifdef ELIBACC
	{ELIBACC, "Can not access a needed shared library"},
#endif
#ifdef ELIBBAD
	{ELIBBAD, "Accessing a corrupted shared library"},
#endif
#ifdef ELIBSCN
	{ELIBSCN, ".lib section in a.out corrupted"},
#endif
#ifdef ELIBMAX
	{ELIBMAX, "Attempting to link in too many shared libraries"},
#endif
#ifdef ELIBEXEC
	{ELIBEXEC, "Cannot exec a shared library directly"},
#endif
	{EILSEQ, "Invalid or incomplete multibyte or wide character"},
#ifdef ERESTART
	{ERESTART, "Interrupted system call should be restarted"},
#endif
#ifdef ESTRPIPE
	{ESTRPIPE, "Streams pipe error"},
#endif
#ifdef EUSERS
	{EUSERS, "Too many users"},
#endif
#ifdef ENOTSOCK
	{ENOTSOCK, "Socket operation on non-socket"},
#endif
#ifdef EDESTADDRREQ
	{EDESTADDRREQ, "Destination address required"},
#endif
#ifdef EMSGSIZE
	{EMSGSIZE, "Message too long"},
#endif
#ifdef EPROTOTYPE
	{EPROTOTYPE, "Protocol wrong type for socket"},
#endif
#ifdef ENOPROTOOPT
	{ENOPROTOOPT, "Protocol not available"},
#endif
#ifdef EPROTONOSUPPORT
	{EPROTONOSUPPORT, "Protocol not supported"},
#endif
#ifdef ESOCKTNOSUPPORT
	{ESOCKTNOSUPPORT, "Socket type not supported"},
#endif
#ifdef EOPNOTSUPP
	{EOPNOTSUPP, "Operation not supported"},
#endif
#ifdef ENOTSUP
	{ENOTSUP, "Operation not supported"},
#endif
#ifdef EPFNOSUPPORT
	{EPFNOSUPPORT, "Protocol family not supported"},
#endif
#ifdef EAFNOSUPPORT
	{EAFNOSUPPORT, "Address family not supported by protocol"},
#endif
#ifdef EADDRINUSE
	{EADDRINUSE, "Address already in use"},
#endif
#ifdef EADDRNOTAVAIL
	{EADDRNOTAVAIL, "Cannot assign requested address"},
#endif
#ifdef ENETDOWN
	{ENETDOWN, "Network is down"},
#endif
#ifdef ENETUNREACH
	{ENETUNREACH, "Network is unreachable"},
#endif
#ifdef ENETRESET
	{ENETRESET, "Network dropped connection on reset"},
#endif
#ifdef ECONNABORTED
	{ECONNABORTED, "Software caused connection abort"},
#endif
#ifdef ECONNRESET
	{ECONNRESET, "Connection reset by peer"},
#endif
#ifdef ENOBUFS
	{ENOBUFS, "No buffer space available"},
#endif
#ifdef EISCONN
	{EISCONN, "Transport endpoint is already connected"},
#endif
#ifdef ENOTCONN
	{ENOTCONN, "Transport endpoint is not connected"},
#endif
#ifdef ESHUTDOWN
	{ESHUTDOWN, "Cannot send after transport endpoint shutdown"},
#endif
#ifdef ETOOMANYREFS
	{ETOOMANYREFS, "Too many references: cannot splice"},
#endif
#ifdef ETIMEDOUT
	{ETIMEDOUT, "Connection timed out"},
#endif
#ifdef ECONNREFUSED
	{ECONNREFUSED, "Connection refused"},
#endif
#ifdef EHOSTDOWN
	{EHOSTDOWN, "Host is down"},
#endif
#ifdef EHOSTUNREACH
	{EHOSTUNREACH, "No route to host"},
#endif
#ifdef EALREADY
	{EALREADY, "Operation already in progress"},
#endif
#ifdef EINPROGRESS
	{EINPROGRESS, "Operation now in progress"},
#endif
#ifdef ESTALE
	{ESTALE, "Stale file handle"},
#endif
#ifdef EUCLEAN
	{EUCLEAN, "Structure needs cleaning"},
#endif
#ifdef ENOTNAM
	{ENOTNAM, "Not a XENIX named type file"},
#endif
#ifdef ENAVAIL
	{ENAVAIL, "No XENIX semaphores available"},
#endif
#ifdef EISNAM
	{EISNAM, "Is a named type file"},
#endif
#ifdef EREMOTEIO
	{EREMOTEIO, "Remote I/O error"},
#endif
#ifdef EDQUOT
	{EDQUOT, "Disk quota exceeded"},
#endif
#ifdef ENOMEDIUM
	{ENOMEDIUM, "No medium found"},
#endif
#ifdef EMEDIUMTYPE
	{EMEDIUMTYPE, "Wrong medium type"},
#endif
#ifdef ECANCELED
	{ECANCELED, "Operation canceled"},
#endif
#ifdef ENOKEY
	{ENOKEY, "Required key not available"},
#endif
#ifdef EKEYEXPIRED
	{EKEYEXPIRED, "Key has expired"},
#endif
#ifdef EKEYREVOKED
	{EKEYREVOKED, "Key has been revoked"},
#endif
#ifdef EKEYREJECTED
	{EKEYREJECTED, "Key was rejected by service"},
#endif
#ifdef EOWNERDEAD
	{EOWNERDEAD, "Owner died"},
#endif
#ifdef ENOTRECOVERABLE
	{ENOTRECOVERABLE, "State not recoverable"},
#endif
#ifdef ERFKILL
	{ERFKILL, "Operation not possible due to RF-kill"},
#endif
#ifdef EHWPOISON
	{EHWPOISON, "Memory page has hardware error"},
#endif
};

/* A number the system does not name reads as it does with glibc. */
const char *
write_reason(int err)
{
	// Sized by the longest line it can hold with a 32-bit int: "Unknown error " is 14 characters,
	// -2147483648 is 11, and sizeof on the literal counts the ending null as well, which makes 26
	// bytes. It is static because its address is returned; an automatic array would be gone by the
	// time the caller read it. Being one buffer for the whole program, it is written again by the
	// next call with an unlisted number, so a caller that wants to keep the text across calls must
	// copy it.
	static char unknown[sizeof "Unknown error -2147483648"];

	// The bound is computed from the array because the number of rows depends on which names the
	// system defines; a fixed count would be wrong on some of them. The scan runs from the top and
	// stops at the first equal number, so a new row whose number may equal an earlier one's is
	// hidden by it there. With EPIPE, for example, the rows before it are passed over and "Broken
	// pipe" is returned without touching the buffer.
	for (size_t i = 0; i < sizeof reason_text / sizeof reason_text[0]; i++)
		if (reason_text[i].err == err)
			return reason_text[i].text;
	// Reached when no row matched. The number is printed in decimal with its sign, so 9999 gives
	// "Unknown error 9999", 18 characters and the null, well inside the 26 bytes. The size passed
	// on keeps snprintf within the array even if the wording is changed later, but a longer
	// wording would then be cut, so the literal that sizes the buffer and this format have to
	// change together.
	snprintf(unknown, sizeof unknown, "Unknown error %d", err);
	// Both ways out give a string that ends in a null and is never NULL, so the result can go
	// straight into a format. The caller cannot tell a literal from this buffer by looking at the
	// pointer, so it should treat both alike: read it, do not free it, and do not count on it
	// after another call.
	return unknown;
}
