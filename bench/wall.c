/* SPDX-License-Identifier: MIT */
/*
 * wall RUNS CMD_A ... -- CMD_B ...
 * Runs the two commands alternately RUNS times each, standard output to
 * /dev/null, and prints for each the median wall time in microseconds, the
 * median peak resident set in KiB and the median count of page faults,
 * then the ratios B/A of the first two.  Alternating pairs keep a change in
 * the machine's load from favouring either side.
 *
 * The peak resident set comes from the process's own VmHWM, read while it
 * is stopped at its exit, in runs of their own: the rusage of wait4 would
 * also count what the parent had mapped before the exec.  Its page faults
 * are those of the child alone, the few of the spawn itself included.
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static int
cmp(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

static void
once(char **argv, double *us, double *faults)
{
	posix_spawn_file_actions_t fa;
	struct timespec t0, t1;
	struct rusage ru;
	pid_t pid;
	int st;

	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	clock_gettime(CLOCK_MONOTONIC, &t0);
	if (posix_spawn(&pid, argv[0], &fa, NULL, argv, environ) != 0) {
		perror(argv[0]);
		exit(2);
	}
	if (wait4(pid, &st, 0, &ru) < 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
		fprintf(stderr, "%s failed\n", argv[0]);
		exit(2);
	}
	clock_gettime(CLOCK_MONOTONIC, &t1);
	posix_spawn_file_actions_destroy(&fa);
	*us = (t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3;
	*faults = ru.ru_minflt + ru.ru_majflt;
}

static double
hwm(char **argv)
{
	char path[64], line[256];
	double kib = -1;
	int st;
	pid_t pid = fork();

	if (pid == 0) {
		int fd = open("/dev/null", O_WRONLY);
		dup2(fd, 1);
		ptrace(PTRACE_TRACEME, 0, NULL, NULL);
		execv(argv[0], argv);
		_exit(127);
	}
	waitpid(pid, &st, 0); /* stopped at the exec */
	ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)PTRACE_O_TRACEEXIT);
	ptrace(PTRACE_CONT, pid, NULL, NULL);
	waitpid(pid, &st, 0); /* stopped at its exit */
	snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
	FILE *f = fopen(path, "r");
	while (f != NULL && fgets(line, sizeof line, f) != NULL)
		if (strncmp(line, "VmHWM:", 6) == 0)
			kib = atof(line + 6);
	if (f != NULL)
		fclose(f);
	ptrace(PTRACE_CONT, pid, NULL, NULL);
	waitpid(pid, &st, 0);
	if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || kib < 0) {
		fprintf(stderr, "%s failed\n", argv[0]);
		exit(2);
	}
	return kib;
}

int
main(int argc, char *argv[])
{
	int i, n, sep = 0;

	if (argc < 5 || (n = atoi(argv[1])) <= 0) {
		fputs("usage: wall RUNS CMD_A ... -- CMD_B ...\n", stderr);
		return 2;
	}
	for (i = 2; i < argc; i++)
		if (strcmp(argv[i], "--") == 0)
			sep = i;
	if (sep == 0 || sep == 2 || sep == argc - 1) {
		fputs("wall: two commands, divided by --\n", stderr);
		return 2;
	}
	argv[sep] = NULL;
	char **a = argv + 2, **b = argv + sep + 1;
	double *ta = malloc(n * sizeof *ta), *tb = malloc(n * sizeof *tb);
	double *ra = malloc(n * sizeof *ra), *rb = malloc(n * sizeof *rb);
	double *fa = malloc(n * sizeof *fa), *fb = malloc(n * sizeof *fb);
	if (!ta || !tb || !ra || !rb || !fa || !fb)
		return 2;
	for (i = 0; i < 20; i++) { /* warm the page cache */
		once(a, ta, fa);
		once(b, tb, fb);
	}
	for (i = 0; i < n; i++) {
		once(a, ta + i, fa + i);
		once(b, tb + i, fb + i);
	}
	for (i = 0; i < n && i < 51; i++) {
		ra[i] = hwm(a);
		rb[i] = hwm(b);
	}
	int m = i;
	qsort(ta, n, sizeof *ta, cmp);
	qsort(tb, n, sizeof *tb, cmp);
	qsort(ra, m, sizeof *ra, cmp);
	qsort(rb, m, sizeof *rb, cmp);
	qsort(fa, n, sizeof *fa, cmp);
	qsort(fb, n, sizeof *fb, cmp);
	printf("%.1f %.0f %.0f %.1f %.0f %.0f %.3f %.3f\n", ta[n / 2], ra[m / 2], fa[n / 2],
	       tb[n / 2], rb[m / 2], fb[n / 2], tb[n / 2] / ta[n / 2], rb[m / 2] / ra[m / 2]);
	return 0;
}
