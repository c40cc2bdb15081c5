/* SPDX-License-Identifier: MIT */
/*
 * The options are read with the GNU conventions on every system.  glibc's
 * getopt permutes and reads POSIXLY_CORRECT itself.  Elsewhere (musl, the
 * BSDs, macOS, mingw-w64) plain getopt stops at the first operand, but
 * getopt_long with no long options follows the GNU conventions; a leading
 * "+" asks it to stop at the first operand.
 */
#include "platform.h"

#ifdef __GLIBC__
int
next_option(int argc, char *argv[], const char *plus_opts)
{
	return getopt(argc, argv, plus_opts + 1);
}
#else
int
next_option(int argc, char *argv[], const char *plus_opts)
{
	static const struct option none[] = {{NULL, 0, NULL, 0}};
	static int posix = -1; /* the environment does not change during a run */

	if (posix < 0)
		posix = posixly_correct();
	return getopt_long(argc, argv, posix ? plus_opts : plus_opts + 1, none, NULL);
}
#endif
