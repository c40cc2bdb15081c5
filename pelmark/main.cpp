/* SPDX-License-Identifier: MIT */
#include <stdlib.h>

#include "pelmark.h"
#include "platform.h"

/* -m and -a link these very texts again. */
static const char millimetres[] = "G21";
static const char absolute[] = "G90";

/*
 * A run that would succeed must not report success when its G-code never
 * reached the disk or the pipe: the file would be sent to a machine as if
 * it were whole.  Nor when what it had to say on standard error (the help)
 * did not arrive.
 */
static int
finish(void)
{
	int err = out_flush();

	if (err != 0)
		write_failed(err);
	return err_flush() != 0 || err != 0;
}

/* The run already fails, so help that could not be written adds nothing. */
static int
refuse(const char *name)
{
	help(name);
	return 1;
}

/*
 * The list lives until the process is gone, reachable from here: a name
 * the whole program may read, so that no compiler keeps it in a register
 * alone and a leak checker sees the list as kept, not lost.
 */
gcode_node *head;

/*
 * pelmark turns its options into G-code, one message per line in option
 * order, after "G21" and "G90".  Nothing is written until every option has
 * been read and accepted, so a run that fails leaves standard output empty:
 * a rejected argument or running out of memory ends it at once (die), and
 * a refused option or none at all with the help text (refuse).
 */
int
main(int argc, char *argv[])
{
	gcode_node *tail;
	int c;

	platform_init(&argc, &argv);
	const char *name = argc > 0 && argv[0] != NULL ? argv[0] : "pelmark";
	head = tail = gcode(millimetres);
	gcode_append(&tail, absolute);
	if (argc <= 1)
		return refuse(name);
	while ((c = next_option(argc, argv, options)) >= 0) {
		switch (c) { /* GCOVR_EXCL_BR_LINE: getopt gives no other value, to be ignored */
		case 'h':
			help(name);
			return finish();
		case 'i':
			gcode_append(&tail, "G20");
			break;
		case 'm':
			gcode_append(&tail, millimetres);
			break;
		case 'a':
			gcode_append(&tail, absolute);
			break;
		case 'r':
			gcode_append(&tail, "G91");
			break;
		case 's':
			speed(optarg, &tail);
			break;
		case 'p':
			rapid(optarg, &tail);
			break;
		case 'l':
			linear(optarg, &tail);
			break;
		case 'd':
			dwell(optarg, &tail);
			break;
		case 'e':
			extrude(optarg, &tail);
			break;
		case 't':
			temperature(optarg, &tail);
			break;
		case 'f':
			flowrate(optarg, &tail);
			break;
		case 'z':
			zero(optarg, &tail);
			break;
		case '?':
			/* next_option has named the option. */
			return refuse(name);
		}
	}
	for (const gcode_node *n = head; n != NULL; n = n->next)
		out_line(n->text);
	return finish();
}
