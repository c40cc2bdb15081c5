/* SPDX-License-Identifier: MIT */
#ifndef PLATFORM_H
#define PLATFORM_H

/*
 * What differs between the systems pelmark runs on, and nothing else: the
 * option parser's conventions, how arguments arrive, and raw writes to a
 * descriptor.  The rest of the tool is the same everywhere.
 */
#include <getopt.h>
#include <stddef.h>
#include <stdio.h>

/* Puts argc and argv in the form the rest of the tool expects. */
void platform_init(int *argc, char ***argv);

/* getopt with GNU conventions: permutation, "--", and POSIXLY_CORRECT. */
int next_option(int argc, char *argv[], const char *opts);

/* write(2) and close(2); errno tells why they failed. */
long sys_write(int fd, const char *p, size_t n);
int sys_close(int fd);

/* Waits until a non-blocking descriptor may be written again. */
void wait_writable(int fd);

/*
 * A buffered stream for standard output that writes nothing after its
 * first failed write: where descriptor 1 may block, the C library's stdout;
 * where it may not, a stream whose blocks go to write, which returns n or
 * -1.  close_output releases it without closing descriptor 1.
 */
FILE *open_output(long (*write)(const char *p, size_t n));
void close_output(FILE *f);

/* A failed write of f that write never saw: its errno, or 0 for none. */
int output_error(FILE *f);

#endif
