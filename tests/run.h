/* SPDX-License-Identifier: MIT */
#ifndef RUN_H
#define RUN_H

#include <stdint.h>

#include <string>
#include <vector>

/*
 * Where the child's standard output goes; sealed is a memfd that refuses
 * writes, file one that holds them; the sockets are UNIX sockets whose
 * other end the harness reads, dgram one that takes datagrams of at most
 * a few KiB; pty is a terminal in raw mode that both standard output and
 * standard error go to, all read into outcome::out, and hung_pty a
 * terminal whose other side is gone; shared_pipe one pipe that both
 * streams go to, read into outcome::out.
 */
enum class out_to {
	pipe,
	dev_full,
	closed,
	broken_pipe,
	sealed,
	file,
	stream_socket,
	seqpacket_socket,
	dgram_socket,
	pty,
	hung_pty,
	shared_pipe
};

/* Where the child's standard error goes: a pipe, /dev/full, or closed. */
enum class err_to { pipe, dev_full, closed };

/* What ends a socket's use while the tool waits on it, full. */
enum class shut { none, peer_reads, holder_writes };

/* The child's standard input: the harness's own, a pipe nobody writes to, or closed. */
enum class in_from { inherit, silent_pipe, closed };

struct run_opts {
	bool posixly_correct = false;
	out_to out = out_to::pipe;
	const char *bin = nullptr;    /* another binary to run than the tool */
	const char *argv0 = nullptr;  /* defaults to the binary's path */
	const char *cwd = nullptr;    /* the folder it runs in, if not this one */
	std::vector<std::string> env; /* NAME=value, added to the environment */
	bool ignore_sigpipe = false;  /* as under a parent that ignores it */
	bool ignore_sigxfsz = false;
	size_t file_limit = 0; /* ulimit -f, in bytes, for out_to::file */
	in_from in = in_from::inherit;
	err_to err = err_to::pipe;
	/* Standard error's pipe (or the shared pipe) is full when the tool
	 * starts, the tool's end non-blocking, and its reader comes back once
	 * the tool is asleep or gone; the harness's filler is taken out of
	 * what was read. */
	bool err_full = false;
	size_t err_room = 0; /* with err_full, bytes of the pipe's 64 KiB left free */
	/* The reader of a pipe: */
	bool nonblock = false;        /* the tool's end left O_NONBLOCK */
	size_t read_chunk = 65536;    /* bytes asked for in one read */
	unsigned read_pause_us = 0;   /* a slow reader sleeps before each read */
	size_t read_limit = SIZE_MAX; /* a reader that leaves after this many */
	bool nonblock_later = false;  /* another holder sets O_NONBLOCK after the first read */
	bool wait_full = false; /* the first read waits for a full pipe, so the tool must wait */
	/* The reader stays away this long once the pipe is full; the tool is
	 * watched meanwhile. */
	unsigned away_ms = 0;
	/* Before that, the tool's descriptor limit is lowered to 0 and one read
	 * lets it write on, so that its next wait meets the limit. */
	bool lower_nofile = false;
	/* The tool is watched from when the reader has this many bytes until it
	 * has more, a diagnostic comes, or the output ends. */
	size_t watch_at = SIZE_MAX;
	/* For a socket, what is shut once it is full and the tool waits; the
	 * tool is watched from then until it ends. */
	shut shutdown = shut::none;
	/* Through the preloaded faults, what the run's writes, polls and
	 * sleeps were (outcome::trace). */
	bool trace = false;
	/* A run still going after this many seconds is killed, so that a hang
	 * fails its test instead of taking the whole suite's time; 0 is
	 * PELMARK_DEADLINE_S from the environment, or a minute, or five under
	 * valgrind or an emulator. */
	unsigned deadline_s = 0;
};

/* What the tool did while it was watched: wall and CPU time, and how often
 * it went to sleep and woke (on Linux, -1 where that was not seen). */
struct watched {
	double wall_ms = -1, cpu_ms = -1;
	long wakeups = -1;
	bool waiting = false; /* the tool had not ended when the watch did */
};

struct outcome {
	std::string out;
	std::string err;
	int status = -1;     /* exit status, or -1 when killed */
	int signal = 0;      /* the signal that ended it, if any */
	watched wait;        /* with away_ms, watch_at or shutdown */
	bool killed = false; /* past the deadline */
	double cpu_ms = -1;  /* the whole run's, user and system */
	std::string trace;
};

/* Runs the tool with args after argv[0] and collects both streams whole. */
outcome run(const std::vector<std::string> &args, const run_opts &o = {});

/*
 * The binary under test: the one built beside the tests, or PELMARK_BIN
 * from the environment, started through the words of PELMARK_RUNNER (an
 * emulator; "{argv0}" among them stands for the argv[0] to hand over).
 */
const char *tool_path();

/* The name the tool gives itself when run with the default argv[0]. */
const std::string &tool_name();

/*
 * LD_PRELOAD=path, for a library at path: the dynamic loader splits the
 * variable at blanks and colons, so a path that holds one is handed over
 * as a link of a folder of the harness's own.
 */
std::string preload(const char *path);

/*
 * A new file or folder named STEM-XXXXXX in the caller's TMPDIR (/tmp
 * where it is unset or empty), for the test to remove.
 */
std::string temp_file(const char *stem);
std::string temp_dir(const char *stem);

/* Whether runs go through valgrind, which sets argv[0] itself. */
bool under_valgrind();

/* Whether o.argv0 reaches the tool as given. */
bool argv0_handed();

/* A Windows build, run under wine: no signals, a 32,767-character command line. */
bool on_windows();

#endif
