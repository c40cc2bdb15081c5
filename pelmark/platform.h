/* SPDX-License-Identifier: MIT */
#ifndef PLATFORM_H
#define PLATFORM_H

/*
 * What differs between the systems pelmark runs on, and nothing else: the
 * option parser's conventions, how arguments arrive, and raw writes to a
 * descriptor.  The rest of the tool is the same everywhere.
 */
#include <getopt.h>
#include <stdarg.h>
#include <stddef.h>

/* Puts argc and argv in the form the rest of the tool expects. */
void platform_init(int *argc, char ***argv);

/* getopt with GNU conventions: permutation, "--", and POSIXLY_CORRECT. */
int next_option(int argc, char *argv[], const char *opts);

/* write(2) and close(2); errno tells why they failed, as POSIX names it. */
long sys_write(int fd, const char *p, size_t n);
int sys_close(int fd);

/* Waits until a descriptor whose write would block may be written again. */
void wait_writable(int fd);

/*
 * Formatted output gathered into large blocks, each handed whole to sink,
 * which returns how many of its bytes went out: fewer means that it has
 * failed for good.  A line longer than a block goes to sink whole or in
 * large pieces, never through an allocation.  blocks_open is false when
 * out of memory; blocks_vprintf is negative when a block could not go out
 * or the text could not be formatted; blocks_close sends what is left.
 */
bool blocks_open(size_t (*sink)(const char *p, size_t n));
int blocks_vprintf(const char *fmt, va_list ap) __attribute__((format(printf, 1, 0)));
void blocks_close(void);

#endif
