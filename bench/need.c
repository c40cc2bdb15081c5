/* SPDX-License-Identifier: MIT */
/*
 * What every run of the tool must do, and no more: three nodes from malloc,
 * with free linked in (a static musl then has its full allocator, not the
 * bump allocator of a program that never frees), and one write of the text.
 */
#include <stdlib.h>
#include <unistd.h>

struct node {
	const char *text;
	struct node *next;
};

int
main(int argc, char *argv[])
{
	static const char *const texts[] = {"G21", "G90", "G20"};
	struct node *head = NULL, **tail = &head;
	char buf[32];
	size_t n = 0;

	for (int i = 0; i < 3; i++) {
		struct node *p = malloc(sizeof *p);
		if (p == NULL)
			return 1;
		p->text = texts[i];
		p->next = NULL;
		*tail = p;
		tail = &p->next;
	}
	for (const struct node *p = head; p != NULL; p = p->next) {
		for (const char *t = p->text; *t != '\0'; t++)
			buf[n++] = *t;
		buf[n++] = '\r';
		buf[n++] = '\n';
	}
	if (argc > 99) /* never: free is linked, as in the tool, but not called */
		free(argv);
	return write(1, buf, n) == (ssize_t)n ? 0 : 1;
}
