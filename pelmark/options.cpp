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
#include <string.h>

#include "pelmark.h"
#include "platform.h"

/*
 * A refused option is named in the words of the system's own parser, but
 * written here, as the tool's own lines are: the C libraries write that
 * line in pieces through a stderr of their own, which a full non-blocking
 * descriptor cuts short, and the synopsis would then be joined to
 * whatever piece got out.  Each pair is what stands between the program's
 * name and the letter, and what follows the letter.
 */
#if defined(__GLIBC__)
static const char *const unknown[] = {": invalid option -- '", "'\n"};
static const char *const missing[] = {": option requires an argument -- '", "'\n"};
#elif defined(__linux__)
/* musl */
static const char *const unknown[] = {": unrecognized option: ", "\n"};
static const char *const missing[] = {": option requires an argument: ", "\n"};
#else
/* the BSDs' getopt_long, which mingw-w64 carries */
static const char *const unknown[] = {": unknown option -- ", "\n"};
static const char *const missing[] = {": option requires an argument -- ", "\n"};
#endif

/*
 * optopt holds the letter as the parser read it: a char, sign-extended,
 * or with musl a byte of 0x80 and over as a code unit whose low byte is
 * that byte.  In the option string ':' only marks an argument.
 */
static void
refused(const char *name, const char *opts)
{
	const char letter[2] = {static_cast<char>(optopt), '\0'};
	bool arg = letter[0] != ':' && strchr(opts, letter[0]) != NULL;
	const char *const *words = arg ? missing : unknown;

	err_text(name);
	err_text(words[0]);
	err_text(letter);
	err_text(words[1]);
	err_send();
}

static int
parse(int argc, char *argv[], const char *plus_opts)
{
#ifdef __GLIBC__
	return getopt(argc, argv, plus_opts + 1);
#else
	static int posix = -1; /* the environment does not change during a run */

	if (posix < 0)
		posix = posixly_correct();
#ifdef __linux__
	return getopt_long(argc, argv, posix ? plus_opts : plus_opts + 1, NULL, NULL);
#else
	/*
	 * The BSDs' getopt_long reads a "-" that ends a group (-i-) as the
	 * end of the options, and stays on that word.  Every real end moves
	 * past its word or stops on an operand, a word that does not begin
	 * with "-" or "-" alone.  That "-" is a letter the tool does not know.
	 */
	int before = optind;
	int c = getopt_long(argc, argv, posix ? plus_opts : plus_opts + 1, NULL, NULL);
	if (c < 0 && optind == before && optind < argc && argv[optind][0] == '-' &&
	    argv[optind][1] != '\0') {
		optopt = '-';
		return '?';
	}
	return c;
#endif
#endif
}

int
next_option(int argc, char *argv[], const char *plus_opts)
{
	opterr = 0;
	int c = parse(argc, argv, plus_opts);
	if (c == '?')
		refused(argv[0], plus_opts + 1);
	return c;
}
