/* SPDX-License-Identifier: MIT */
// Preloaded into the tool by the tests, to bring the faults that a real
// machine brings seldom:
// - PELMARK_FAIL_AT=N makes the N-th allocation that the tool's own code
//   asks for fail (counting from 1; 0 fails none; the C library's own are
//   left alone) and, at exit, how many the run asked for goes to the file
//   PELMARK_ALLOC_COUNT;
// - PELMARK_FORMAT_FAIL=N makes the N-th vsnprintf that the tool's code
//   calls fail with EOVERFLOW, as a conversion too long for an int does;
// - PELMARK_WRITE_FAIL=AT:ERRNO[:N|:once|:MSms|:N:spread] stops the write
//   to descriptor 1 that reaches byte AT of the output there and fails the
//   writes after it with ERRNO (0: the write takes nothing and returns 0;
//   -1: it fails and leaves errno at 0):
//   every one, N of them ("once" is 1), all those of MS milliseconds from
//   the first, or N of them each followed by a write that takes at most
//   100 bytes;
// - PELMARK_WRITE_FD=2 puts those write faults on descriptor 2 instead;
// - PELMARK_POLL_FAIL=ERRNO[:N] fails poll on descriptor 1 with ERRNO,
//   every time or N times;
// - PELMARK_SLEEP_FAIL=ERRNO[:N] fails nanosleep with ERRNO, every time or
//   N times, at once: EINTR as a signal at its start would, the whole time
//   left;
// - PELMARK_CLOSE_FAIL=ERRNO closes descriptor 1 and then reports ERRNO, as
//   a network file system may;
// - PELMARK_IO_TRACE=FILE: at exit, what the run's writes to descriptor 1
//   (or to PELMARK_WRITE_FD), its polls of descriptor 1 and its sleeps
//   came to, in order, one word each: "w"
//   a write that took bytes, "z" one that took nothing, "a" one that would
//   block, "i" one interrupted, "e" one that failed otherwise; "pr", "pt"
//   or "pf" and the timeout in ms, a poll that said ready, timed out or
//   failed; "s" and the ms asked for, a sleep.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <link.h>
#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fault_plan.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

static unsigned long seen, fail_at;
static bool looked;
static uintptr_t code_lo, code_hi; /* the tool's own code */

static int
find_tool(dl_phdr_info *info, size_t, void *)
{
	for (int k = 0; k < info->dlpi_phnum; k++) {
		const ElfW(Phdr) &ph = info->dlpi_phdr[k];
		if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0) {
			code_lo = info->dlpi_addr + ph.p_vaddr;
			code_hi = code_lo + ph.p_memsz;
		}
	}
	return 1; /* the first object is the program itself */
}

/* Within the tool's own code. */
static bool
tools(void *caller)
{
	if (code_hi == 0)
		dl_iterate_phdr(find_tool, nullptr);
	auto at = reinterpret_cast<uintptr_t>(caller);
	return at >= code_lo && at < code_hi;
}

/*
 * What is allocated once exit has begun is not the tool's: a coverage
 * build links gcov's writer of counters into the tool's code.  The writer
 * runs from the dynamic loader's handler, which atexit was given before
 * main, so the handler that marks the exit is given from the tool's first
 * allocation, and runs first.
 */
static bool exiting;

static bool
fails(void *caller)
{
	if (exiting)
		return false;
	if (!looked) {
		looked = true;
		const char *s = getenv("PELMARK_FAIL_AT");
		fail_at = s != nullptr ? strtoul(s, nullptr, 10) : 0;
	}
	if (!tools(caller))
		return false;
	if (seen == 0)
		atexit([] { exiting = true; });
	return ++seen == fail_at;
}

/* Whether this formatting, called from caller, is the one to fail. */
static bool
format_fails(void *caller)
{
	static unsigned long calls, fail_at_call = ~0ul;
	if (fail_at_call == ~0ul) {
		const char *e = getenv("PELMARK_FORMAT_FAIL");
		fail_at_call = e != nullptr ? strtoul(e, nullptr, 10) : 0;
	}
	if (!tools(caller) || ++calls != fail_at_call)
		return false;
	errno = EOVERFLOW;
	return true;
}

extern "C" int
vsnprintf(char *s, size_t n, const char *fmt, va_list ap)
{
	using real_t = int (*)(char *, size_t, const char *, va_list);
	static auto real = reinterpret_cast<real_t>(dlsym(RTLD_NEXT, "vsnprintf"));
	return format_fails(__builtin_return_address(0)) ? -1 : real(s, n, fmt, ap);
}

/* What a build with _FORTIFY_SOURCE calls instead. */
extern "C" int
__vsnprintf_chk(char *s, size_t n, int flag, size_t size, const char *fmt, va_list ap)
{
	using real_t = int (*)(char *, size_t, int, size_t, const char *, va_list);
	static auto real = reinterpret_cast<real_t>(dlsym(RTLD_NEXT, "__vsnprintf_chk"));
	return format_fails(__builtin_return_address(0)) ? -1 : real(s, n, flag, size, fmt, ap);
}

extern "C" void *
malloc(size_t n)
{
	if (fails(__builtin_return_address(0))) {
		errno = ENOMEM;
		return nullptr;
	}
	return __libc_malloc(n);
}

extern "C" void *
calloc(size_t n, size_t size)
{
	if (fails(__builtin_return_address(0))) {
		errno = ENOMEM;
		return nullptr;
	}
	return __libc_calloc(n, size);
}

extern "C" void *
realloc(void *p, size_t n)
{
	if (fails(__builtin_return_address(0))) {
		errno = ENOMEM;
		return nullptr;
	}
	return __libc_realloc(p, n);
}

/* At exit, n bytes from p into the file that the variable var names, if any. */
static void
save(const char *var, const char *p, size_t n)
{
	const char *path = getenv(var);
	if (path == nullptr)
		return;
	int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
	if (fd < 0)
		return;
	if (syscall(SYS_write, fd, p, n) < 0)
		n = 0;
	syscall(SYS_close, fd);
}

__attribute__((destructor)) static void
report()
{
	char buf[32];
	int n = snprintf(buf, sizeof buf, "%lu\n", seen);
	save("PELMARK_ALLOC_COUNT", buf, static_cast<size_t>(n));
}

static char trace[1 << 16];
static size_t traced;

/* A word of the trace: its letters, and a number if n is not negative.
 * errno is left as it was, for the tool to read. */
static void
note(const char *word, long n = -1)
{
	int e = errno;
	if (traced + 32 < sizeof trace)
		traced +=
			static_cast<size_t>(n >= 0 ? snprintf(trace + traced, 32, "%s%ld ", word, n)
						   : snprintf(trace + traced, 32, "%s ", word));
	errno = e;
}

/* The word of a write's result w, with errno err where it failed. */
static const char *
write_word(long w, int err)
{
	return w > 0 ? "w" : w == 0 ? "z" : err == EAGAIN ? "a" : err == EINTR ? "i" : "e";
}

__attribute__((destructor)) static void
write_trace()
{
	save("PELMARK_IO_TRACE", trace, traced);
}

static struct {
	bool read;
	unsigned long at, written;
	bool writes;
	int fd;
	int err;
	budget write_faults;
	bool polls;
	int poll_err;
	budget poll_faults;
	bool sleeps;
	int sleep_err;
	budget sleep_faults;
	int close_err;
} io;

static void
read_io()
{
	io.read = true;
	io.fd = 1;
	if (const char *s = getenv("PELMARK_WRITE_FD"))
		io.fd = atoi(s);
	if (const char *s = getenv("PELMARK_WRITE_FAIL")) {
		io.writes = true;
		parse_write_fault(s, io.at, io.err, io.write_faults);
	}
	if (const char *s = getenv("PELMARK_POLL_FAIL")) {
		char *end;
		io.polls = true;
		io.poll_err = static_cast<int>(strtol(s, &end, 10));
		io.poll_faults.parse(end);
	}
	if (const char *s = getenv("PELMARK_SLEEP_FAIL")) {
		char *end;
		io.sleeps = true;
		io.sleep_err = static_cast<int>(strtol(s, &end, 10));
		io.sleep_faults.parse(end);
	}
	if (const char *s = getenv("PELMARK_CLOSE_FAIL"))
		io.close_err = atoi(s);
}

extern "C" ssize_t
write(int fd, const void *p, size_t n)
{
	if (!io.read)
		read_io();
	if (fd == io.fd && io.writes) {
		if (io.written >= io.at && io.write_faults.take()) {
			note(write_word(io.err == 0 ? 0 : -1, io.err));
			if (io.err == 0)
				return 0;
			errno = io.err < 0 ? 0 : io.err;
			return -1;
		}
		if (io.written < io.at && n > io.at - io.written)
			n = io.at - io.written;
		if (io.written >= io.at && io.write_faults.spread && io.write_faults.count > 0 &&
		    n > 100)
			n = 100;
	}
	long w = syscall(SYS_write, fd, p, n);
	if (fd == io.fd)
		note(write_word(w, errno));
	if (fd == io.fd && w > 0)
		io.written += static_cast<unsigned long>(w);
	return w;
}

extern "C" int
poll(pollfd *fds, nfds_t n, int timeout)
{
	if (!io.read)
		read_io();
	bool ours = n == 1 && fds[0].fd == 1;
	if (ours && io.polls && io.poll_faults.take()) {
		note("pf", timeout);
		errno = io.poll_err;
		return -1;
	}
	timespec t = {timeout / 1000, timeout % 1000 * 1000000L};
	int r = static_cast<int>(
		syscall(SYS_ppoll, fds, n, timeout < 0 ? nullptr : &t, nullptr, 0));
	if (ours)
		note(r > 0 ? "pr" : r == 0 ? "pt" : "pf", timeout);
	return r;
}

extern "C" int
nanosleep(const timespec *t, timespec *rem)
{
	if (!io.read)
		read_io();
	note("s", t->tv_sec * 1000 + t->tv_nsec / 1000000);
	if (io.sleeps && io.sleep_faults.take()) {
		if (rem != nullptr)
			*rem = *t;
		errno = io.sleep_err;
		return -1;
	}
	return static_cast<int>(syscall(SYS_nanosleep, t, rem));
}

extern "C" int
close(int fd)
{
	if (!io.read)
		read_io();
	long r = syscall(SYS_close, fd);
	if (fd == 1 && r == 0 && io.close_err != 0) {
		errno = io.close_err;
		return -1;
	}
	return static_cast<int>(r);
}
