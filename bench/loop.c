/* SPDX-License-Identifier: MIT */
/* What the design asks per option, in plain C: getopt, one allocated node
 * holding the message, one formatted print at the end. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

struct node {
	const char *text;
	struct node *next;
};

static struct node *
node(const char *text)
{
	struct node *n = malloc(sizeof *n);
	if (n == NULL)
		exit(1);
	n->text = text;
	n->next = NULL;
	return n;
}

int
main(int argc, char *argv[])
{
	struct node *head = node("G21"), *tail = head;
	int c;

	tail = tail->next = node("G90");
	while ((c = getopt(argc, argv, "i")) != -1)
		if (c == 'i')
			tail = tail->next = node("G20");
	for (struct node *n = head; n != NULL; n = n->next)
		printf("%s\r\n", n->text);
	return 0;
}
