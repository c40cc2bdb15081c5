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
next_option(int argc, char *argv[], const char *opts)
{
	return getopt(argc, argv, opts);
}
#else
int
next_option(int argc, char *argv[], const char *opts)
{
	static const struct option none[] = {{NULL, 0, NULL, 0}};
	static char posix[64] = "+";
	static const char *use;

	if (use == NULL) {
		use = opts;
		if (posixly_correct()) {
			for (size_t i = 0; opts[i] != '\0' && i + 2 < sizeof posix; i++)
				posix[i + 1] = opts[i];
			use = posix;
		}
	}
	return getopt_long(argc, argv, use, none, NULL);
}
#endif
