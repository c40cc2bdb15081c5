/* SPDX-License-Identifier: MIT */
/*
 * The options are read with the GNU conventions on every system.  glibc's
 * getopt permutes and reads POSIXLY_CORRECT itself.  Elsewhere (musl, the
 * BSDs, macOS, mingw-w64) plain getopt stops at the first operand, but
 * getopt_long follows the GNU conventions; a leading "+" asks it to stop
 * at the first operand.  Given no table of long options at all, it reads a
 * word that begins with "--" as glibc does, as options of which the first
 * is "-", so that its line names that letter and not the word.
 */
#include "platform.h"

int
next_option(int argc, char *argv[], const char *plus_opts)
{
#ifdef __GLIBC__
	return getopt(argc, argv, plus_opts + 1);
#else
	static int posix = -1; /* the environment does not change during a run */

	if (posix < 0)
		posix = posixly_correct();
	return getopt_long(argc, argv, posix ? plus_opts : plus_opts + 1, NULL, NULL);
#endif
}
