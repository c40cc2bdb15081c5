/* SPDX-License-Identifier: MIT */
/*
 * The C library's own parser, with its diagnostics left on, given the
 * tool's option string and its words as the tool takes them: what the
 * library itself would write when it refuses a letter, for the suite to
 * hold the tool's line to.  It reads the options up to the first refused,
 * or -h, as the tool does.  Standard error holds only the library's line;
 * standard output, first the name that line gives the program, then a
 * line for each letter read and one for how the reading ended: "?", "h",
 * or "end" or "stuck" and the word the parser stopped on, if any.
 */
#include <stdio.h>
#include <stdlib.h>

#include "pelmark.h"
#include "platform.h"

#ifdef _WIN32
/* The BSDs' getopt_long names the program by the C runtime's narrow argv[0]. */
#define library_name(argv) (__argv[0])
#else
#define library_name(argv) ((argv)[0])
#endif

int
main(int argc, char *argv[])
{
	platform_init(&argc, &argv);
	printf("%s\n", library_name(argv));
	opterr = 1;
#ifndef __GLIBC__
	/* glibc's own rule for POSIXLY_CORRECT, for the parsers that do not read it. */
	const char *opts = getenv("POSIXLY_CORRECT") != NULL ? options : optstring;
#endif
	for (;;) {
		int before = optind;
#ifdef __GLIBC__
		int c = getopt(argc, argv, optstring);
#else
		int c = getopt_long(argc, argv, opts, NULL, NULL);
#endif
		if (c < 0) {
			/* An end that stays on a word of options, as the BSDs' parser
			 * makes of a "-" that ends a group, is told apart. */
			bool stuck = optind == before && optind < argc && argv[optind][0] == '-' &&
				     argv[optind][1] != '\0';
			printf("%s %s\n", stuck ? "stuck" : "end",
			       optind < argc ? argv[optind] : "");
			break;
		}
		printf("%c\n", c);
		if (c == '?' || c == 'h')
			break;
	}
	fflush(stderr);
	return fflush(stdout) != 0;
}
