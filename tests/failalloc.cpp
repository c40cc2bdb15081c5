/* SPDX-License-Identifier: MIT */
// Preloaded into the tool by the tests: makes the N-th allocation of a run
// fail (PELMARK_FAIL_AT=N, counting from 1; 0 fails none) and, at exit,
// writes how many allocations the run asked for to PELMARK_ALLOC_COUNT.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

static unsigned long seen, fail_at;

static bool
fails()
{
	if (seen == 0) {
		const char *s = getenv("PELMARK_FAIL_AT");
		fail_at = s != nullptr ? strtoul(s, nullptr, 10) : 0;
	}
	return ++seen == fail_at;
}

extern "C" void *
malloc(size_t n)
{
	if (fails()) {
		errno = ENOMEM;
		return nullptr;
	}
	return __libc_malloc(n);
}

extern "C" void *
calloc(size_t n, size_t size)
{
	if (fails()) {
		errno = ENOMEM;
		return nullptr;
	}
	return __libc_calloc(n, size);
}

extern "C" void *
realloc(void *p, size_t n)
{
	if (fails()) {
		errno = ENOMEM;
		return nullptr;
	}
	return __libc_realloc(p, n);
}

__attribute__((destructor)) static void
report()
{
	const char *path = getenv("PELMARK_ALLOC_COUNT");
	if (path == nullptr)
		return;
	int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
	if (fd < 0)
		return;
	char buf[32];
	int n = snprintf(buf, sizeof buf, "%lu\n", seen);
	if (write(fd, buf, static_cast<size_t>(n)) < 0)
		n = 0;
	close(fd);
}
