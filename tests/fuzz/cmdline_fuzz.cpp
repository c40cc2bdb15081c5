/* SPDX-License-Identifier: MIT */
// The whole run, in-process: argument words are the input split at NULs.
// exit() comes back here through longjmp, standard output (descriptor 1)
// and standard error go to memory, and what the run allocated is released
// afterwards, since the tool itself keeps its list until the process ends.
//
// An input that starts with byte 1 then names a fault for the run, in three
// more bytes: a kind and a 16-bit number.  Each such run is checked against
// the same words run without the fault.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "pelmark.h"

int pelmark_main(int argc, char *argv[]);

namespace
{
enum fault { none, write_fails, would_block, alloc_fails };

jmp_buf back;
int status;
bool tracking;
std::unordered_set<void *> *live;
std::string out;
fault kind;
unsigned param;  /* bytes before the write fails; allocation that fails */
unsigned allocs; /* allocations so far in this run */
bool blocked;    /* the last write would have blocked */
unsigned turn;   /* alternates blocked and short writes */

const char paragraph[] = "Each option represents one or more machine control or configuration "
			 "messages.  Messages are output in the order that their corresponding "
			 "options were provided.  Repeated options will result in repeated "
			 "messages.\n";
const char write_error[] = "Error writing standard output: Input/output error\n";
} // namespace

extern "C" {
void *__real_malloc(size_t);
void __real_free(void *);
ssize_t __real_write(int, const void *, size_t);
int __real_close(int);
int __real_poll(pollfd *, nfds_t, int);
int __real_fcntl(int, int, ...);

[[noreturn]] void __real_exit(int);

/* Only the tool's own exits come back; the fuzzer's end the process. */
[[noreturn]] void
__wrap_exit(int s)
{
	if (!tracking)
		__real_exit(s);
	tracking = false;
	status = s;
	longjmp(back, 1);
}

ssize_t
__wrap_write(int fd, const void *p, size_t n)
{
	if (!tracking || fd != 1)
		return __real_write(fd, p, n);
	/* Waiting is the tool's part: writing again at once would spin. */
	if (blocked)
		abort();
	switch (kind) {
	case write_fails:
		if (out.size() >= param) {
			errno = EIO;
			return -1;
		}
		n = std::min<size_t>(n, param - out.size());
		break;
	case would_block:
		if (turn++ % 2 == 0) {
			blocked = true;
			errno = EAGAIN;
			return -1;
		}
		n = std::min<size_t>(n, param % 13 + 1);
		break;
	default:
		break;
	}
	out.append(static_cast<const char *>(p), n);
	return static_cast<ssize_t>(n);
}

int
__wrap_poll(pollfd *fds, nfds_t n, int timeout)
{
	if (!tracking || n != 1 || fds[0].fd != 1)
		return __real_poll(fds, n, timeout);
	if (!(fds[0].events & POLLOUT))
		abort();
	blocked = false;
	fds[0].revents = POLLOUT;
	return 1;
}

/* Descriptor 1 non-blocking, so that its writes all come through write. */
int
__wrap_fcntl(int fd, int cmd, ...)
{
	if (tracking && fd == 1 && cmd == F_GETFL)
		return O_WRONLY | O_NONBLOCK;
	if (cmd == F_GETFL || cmd == F_GETFD)
		return __real_fcntl(fd, cmd);
	va_list ap;
	va_start(ap, cmd);
	long arg = va_arg(ap, long);
	va_end(ap);
	return __real_fcntl(fd, cmd, arg);
}

int
__wrap_close(int fd)
{
	return tracking && fd == 1 ? 0 : __real_close(fd);
}

void *
__wrap_malloc(size_t n)
{
	if (tracking && kind == alloc_fails && ++allocs == param)
		return nullptr;
	void *p = __real_malloc(n);
	if (tracking && p != nullptr) {
		tracking = false;
		live->insert(p);
		tracking = true;
	}
	return p;
}

void
__wrap_free(void *p)
{
	if (tracking && p != nullptr) {
		tracking = false;
		live->erase(p);
		tracking = true;
	}
	__real_free(p);
}
}

static bool
crlf_only(const std::string &s)
{
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
			return false;
		if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
			return false;
	}
	return s.empty() || s.back() == '\n';
}

struct result {
	int status;
	std::string out, err;
};

static result
run(std::vector<std::string> words, fault f, unsigned p)
{
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	char *err = nullptr;
	size_t errlen = 0;
	FILE *saved_err = stderr;
	stderr = open_memstream(&err, &errlen);
	optind = 0;
	status = -1;
	out.clear();
	kind = f;
	param = p;
	allocs = 0;
	blocked = false;
	turn = 0;

	tracking = true;
	if (setjmp(back) == 0)
		pelmark_main(static_cast<int>(words.size()), argv.data());
	/* A run refused before its output began leaves its stream open. */
	tracking = true;
	out_flush();
	tracking = false;

	fflush(stderr);
	result r{status, out, std::string(err, errlen)};
	fclose(stderr);
	stderr = saved_err;
	free(err);
	for (void *q : *live)
		__real_free(q);
	live->clear();
	return r;
}

static bool
ends_with(const std::string &s, const std::string &end)
{
	return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (live == nullptr)
		live = new std::unordered_set<void *>;
	fault f = none;
	unsigned p = 0;
	if (size >= 4 && data[0] == 1) {
		f = static_cast<fault>(data[1] % 4);
		p = static_cast<unsigned>(data[2]) << 8 | data[3];
		data += 4;
		size -= 4;
	}
	std::vector<std::string> words(1, "pelmark");
	if (size > 0)
		words.emplace_back();
	for (size_t i = 0; i < size; i++) {
		if (data[i] == '\0')
			words.emplace_back();
		else
			words.back() += static_cast<char>(data[i]);
	}

	result ref = run(words, none, 0);
	bool help = ref.out == paragraph &&
		    ref.err.find("pelmark [h?imarspldetfz]*\n") != std::string::npos;
	if (ref.status == 0) {
		bool gcode = ref.out.rfind("G21\r\nG90\r\n", 0) == 0 && crlf_only(ref.out) &&
			     ref.err.empty();
		if (!gcode && !help)
			abort();
	} else if (ref.status == 1) {
		/* A failed run writes no G-code: the help paragraph at most. */
		if (ref.err.empty() || ref.err.back() != '\n' || !(ref.out.empty() || help))
			abort();
	} else {
		abort();
	}
	if (f == none)
		return 0;

	/* Whole, or a clean prefix followed by a diagnostic. */
	result r = run(words, f, p);
	bool same = r.status == ref.status && r.out == ref.out && r.err == ref.err;
	bool prefix = r.status == 1 && ref.out.compare(0, r.out.size(), r.out) == 0 &&
		      !r.err.empty() && r.err.back() == '\n';
	switch (f) {
	case would_block:
		if (!same)
			abort();
		break;
	case write_fails:
		if (ref.out.size() <= p
			    ? !same
			    : !prefix || r.out.size() != p ||
				      (ref.status == 0 && r.err != ref.err + write_error))
			abort();
		break;
	default:
		if (!same && !(prefix && ends_with(r.err, "Out of memory.\n")))
			abort();
		break;
	}
	return 0;
}
