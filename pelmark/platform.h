/* SPDX-License-Identifier: MIT */
#ifndef PLATFORM_H
#define PLATFORM_H

/*
 * What differs between the systems pelmark runs on, and nothing else: the
 * option parser's conventions, how arguments arrive, and raw writes to a
 * descriptor.  The rest of the tool is the same everywhere.  posix.cpp and
 * windows.cpp each serve one kind of system, and the build takes one of
 * them; options.cpp serves all.
 */
#include <getopt.h>
#include <stddef.h>

/*
 * Puts argc and argv in the form the rest of the tool expects, or ends the
 * run when out of memory.
 */
void platform_init(int *argc, char ***argv);

/*
 * getopt with GNU conventions: permutation, "--", and POSIXLY_CORRECT.
 * For '?' it has named the option refused on standard error.  plus_opts
 * is the option string with a '+' in front, which stops the parser at the
 * first operand; it is passed on only where POSIXLY_CORRECT asks for that
 * and the parser would not read it itself.
 */
int next_option(int argc, char *argv[], const char *plus_opts);

/*
 * Whether POSIXLY_CORRECT is in the environment, as the system names it;
 * for a parser that does not read it itself.
 */
bool posixly_correct(void);

/*
 * write(2), of at least one byte and never more than a stream's block or
 * a line of the C library's, and close(2); errno tells why they failed, as
 * POSIX names it, and a write that would block says EAGAIN on every
 * system.
 */
long sys_write(int fd, const char *p, size_t n);
int sys_close(int fd);

/*
 * Waits before the next try of a write to fd that took nothing, the
 * stalls-th in a row: until fd may take more but never past a second, so
 * that a reader gone without a word is still seen by the next write; or
 * for a while that grows with stalls up to a few tens of milliseconds.  It
 * never lets two tries follow each other without a sleep, a second's wait
 * or the system's word that fd is ready.
 */
void wait_writable(int fd, unsigned stalls);

/*
 * A sleep that doubles from 1 ms with each stall in a row, up to 32 ms: a
 * reader that comes back is served at once, and one that stays away costs
 * some thirty wake-ups a second.
 */
inline unsigned
nap_ms(unsigned stalls)
{
	return 1u << (stalls < 6 ? stalls - 1 : 5);
}

#endif
