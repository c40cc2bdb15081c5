/* SPDX-License-Identifier: MIT */
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char **environ;

static const char *
env_or(const char *name, const char *fallback)
{
	const char *v = getenv(name);
	return v != nullptr && *v != '\0' ? v : fallback;
}

const char *
tool_path()
{
	return env_or("PELMARK_BIN", PELMARK_BIN);
}

const std::string &
tool_name()
{
	static const std::string name = env_or("PELMARK_NAME", tool_path());
	return name;
}

static const std::vector<std::string> &
runner()
{
	static const std::vector<std::string> words = [] {
		std::vector<std::string> w;
		std::string all = env_or("PELMARK_RUNNER", ""), word;
		for (char c : all + " ") {
			if (c != ' ') {
				word += c;
			} else if (!word.empty()) {
				w.push_back(word);
				word.clear();
			}
		}
		return w;
	}();
	return words;
}

static std::string
temp_pattern(const char *stem, const char *dir = env_or("TMPDIR", "/tmp"))
{
	return std::string(dir) + "/pelmark-" + stem + "-XXXXXX";
}

std::string
temp_file(const char *stem)
{
	std::string path = temp_pattern(stem);
	int fd = mkstemp(path.data());
	if (fd < 0)
		throw std::runtime_error("mkstemp " + path);
	close(fd);
	return path;
}

static std::string
make_dir(std::string path)
{
	if (mkdtemp(path.data()) == nullptr)
		throw std::runtime_error("mkdtemp " + path);
	return path;
}

std::string
temp_dir(const char *stem)
{
	return make_dir(temp_pattern(stem));
}

std::string
preload(const char *path)
{
	static std::string dir, link;
	std::string p = path;
	static const char *const splits = " \t\n:";
	if (p.find_first_of(splits) == std::string::npos)
		return "LD_PRELOAD=" + p;
	if (link.empty()) {
		/* Under /tmp where TMPDIR's own path would be split too. */
		std::string tmp = env_or("TMPDIR", "/tmp");
		dir = make_dir(temp_pattern(
			"preload",
			tmp.find_first_of(splits) == std::string::npos ? tmp.c_str() : "/tmp"));
		link = dir + "/faults.so";
		if (symlink(path, link.c_str()) != 0)
			throw std::runtime_error("symlink");
		atexit([] {
			unlink(link.c_str());
			rmdir(dir.c_str());
		});
	}
	return "LD_PRELOAD=" + link;
}

bool
under_valgrind()
{
	return getenv("PELMARK_VALGRIND") != nullptr;
}

bool
argv0_handed()
{
	const auto &r = runner();
	return !under_valgrind() &&
	       (r.empty() || std::find(r.begin(), r.end(), "{argv0}") != r.end());
}

bool
on_windows()
{
	return strcmp(env_or("PELMARK_SYSTEM", ""), "Windows") == 0;
}

/*
 * Holds off the first read until the pipe is full or its writers are gone,
 * so that a tool with more to write must wait, however slowly it runs.  A
 * pipe is full with less than its size in it when a write does not fit the
 * room left in its last page.
 */
static void
wait_full(int fd)
{
	int cap = fcntl(fd, F_GETPIPE_SZ);
	long page = sysconf(_SC_PAGESIZE);
	for (;;) {
		int n = 0;
		if (ioctl(fd, FIONREAD, &n) != 0 || n >= cap - page)
			return;
		pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0)
			return;
		usleep(1000);
	}
}

/*
 * Fills a pipe until it takes no more, with its writing end left
 * non-blocking for the tool; returns how many bytes it holds.
 */
static const char filler_byte = '#';

static size_t
fill(const int p[2], size_t room)
{
	static const std::string chunk(4096, filler_byte);
	size_t n = 0;
	fcntl(p[0], F_SETPIPE_SZ, 65536);
	if (fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK) != 0)
		throw std::runtime_error("fcntl");
	for (size_t want = chunk.size(); want > 0; want /= 2) {
		ssize_t w;
		while (n + room < 65536 &&
		       (w = write(p[1], chunk.data(), std::min(want, 65536 - room - n))) > 0)
			n += static_cast<size_t>(w);
	}
	return n;
}

/* A reading of a live child: its CPU clock, and the times it slept. */
struct probe {
	double wall_ms = 0, cpu_ms = -1;
	long sleeps = -1;
};

static double
ms_of(const timespec &t)
{
	return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

static double
now_ms()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return ms_of(t);
}

static probe
sample(pid_t pid)
{
	probe p;
	timespec t;
	clockid_t cpu;
	p.wall_ms = now_ms();
	if (clock_getcpuclockid(pid, &cpu) == 0 && clock_gettime(cpu, &t) == 0)
		p.cpu_ms = ms_of(t);
	/* The main thread's count, which is the one that writes. */
	std::string path = "/proc/" + std::to_string(pid) + "/status";
	if (FILE *f = fopen(path.c_str(), "r")) {
		char buf[256];
		while (fgets(buf, sizeof buf, f) != nullptr)
			if (sscanf(buf, "voluntary_ctxt_switches: %ld", &p.sleeps) == 1)
				break;
		fclose(f);
	}
	return p;
}

/* The state letter of a live child's main thread: R running, S asleep. */
static char
state(pid_t pid)
{
	std::string path = "/proc/" + std::to_string(pid) + "/stat";
	char buf[512] = "";
	if (FILE *f = fopen(path.c_str(), "r")) {
		size_t n = fread(buf, 1, sizeof buf - 1, f);
		buf[n] = '\0';
		fclose(f);
	}
	const char *p = strrchr(buf, ')');
	return p != nullptr && p[1] == ' ' ? p[2] : '?';
}

/* Whether the child is still running, left to be reaped. */
static bool
running(pid_t pid)
{
	siginfo_t i = {};
	return waitid(P_PID, static_cast<id_t>(pid), &i, WEXITED | WNOHANG | WNOWAIT) == 0 &&
	       i.si_pid == 0;
}

/*
 * Holds off until the tool sleeps, which with a full non-blocking pipe is
 * waiting for room, or has ended.
 */
static void
wait_asleep(pid_t pid)
{
	double give_up = now_ms() + 60000;
	while (running(pid) && state(pid) != 'S' && now_ms() < give_up)
		usleep(1000);
}

/*
 * Holds off until the tool has written to the socket fd reads and has gone
 * to sleep: it writes without blocking, so asleep is waiting for room.
 */
static void
wait_still(pid_t pid, int fd, double deadline)
{
	for (;;) {
		int n = 0;
		if ((ioctl(fd, FIONREAD, &n) == 0 && n > 0 && state(pid) == 'S') ||
		    now_ms() > deadline)
			return;
		usleep(1000);
	}
}

static watched
between(const probe &a, const probe &b)
{
	watched w;
	w.wall_ms = b.wall_ms - a.wall_ms;
	if (a.cpu_ms >= 0 && b.cpu_ms >= 0)
		w.cpu_ms = b.cpu_ms - a.cpu_ms;
	if (a.sleeps >= 0 && b.sleeps >= 0)
		w.wakeups = b.sleeps - a.sleeps;
	return w;
}

/* The watch over a run, from its first probe until it is ended. */
struct watch {
	bool on = false, done = false;
	probe start;
};

/*
 * A full socket is shut while the tool waits on it, and the tool watched
 * until it ends; the reader reads only after that, so that nothing but the
 * tool's own wait can end it.
 */
static void
shut_when_full(pid_t pid, int outfd, int &holder, const run_opts &o, watch &seen, double deadline)
{
	wait_still(pid, outfd, deadline);
	if (o.shutdown == shut::peer_reads)
		shutdown(outfd, SHUT_RD);
	else
		shutdown(holder, SHUT_WR);
	close(holder);
	holder = -1;
	seen.start = sample(pid);
	seen.on = true;
}

static void
drain(pid_t pid, int outfd, int errfd, int &holder, const run_opts &o, outcome &r, watch &seen)
{
	pollfd fds[2] = {{outfd, POLLIN, 0}, {errfd, POLLIN, 0}};
	std::string *dst[2] = {&r.out, &r.err};
	int open = (outfd >= 0) + (errfd >= 0);
	char buf[65536];
	unsigned limit_s = o.deadline_s;
	if (limit_s == 0)
		limit_s = static_cast<unsigned>(atoi(env_or("PELMARK_DEADLINE_S", "0")));
	if (limit_s == 0)
		limit_s = under_valgrind() || !runner().empty() ? 300 : 60;
	double deadline = now_ms() + limit_s * 1000.0;

	if (o.shutdown != shut::none && outfd >= 0) {
		shut_when_full(pid, outfd, holder, o, seen, deadline);
		fds[0].events = 0; /* until the tool has ended */
	}

	if ((o.wait_full || o.away_ms > 0) && outfd >= 0)
		wait_full(outfd);
	rlimit nofile = {};
	if (o.lower_nofile && outfd >= 0) {
		/* The hard limit stays, so that the wait's end can give the descriptors back. */
		if (prlimit(pid, RLIMIT_NOFILE, nullptr, &nofile) != 0)
			throw std::runtime_error("prlimit");
		rlimit none = {0, nofile.rlim_max};
		if (prlimit(pid, RLIMIT_NOFILE, &none, nullptr) != 0)
			throw std::runtime_error("prlimit");
		ssize_t n = read(outfd, buf, 4096);
		if (n > 0)
			r.out.append(buf, static_cast<size_t>(n));
		wait_full(outfd);
	}
	if (o.away_ms > 0 && outfd >= 0) {
		probe a = sample(pid);
		usleep(o.away_ms * 1000);
		r.wait = between(a, sample(pid));
		r.wait.waiting = running(pid);
		seen.done = true;
		/*
		 * What the tool does at its exit needs no descriptor, but a
		 * coverage build's counters go to files then.
		 */
		if (o.lower_nofile && r.wait.waiting &&
		    prlimit(pid, RLIMIT_NOFILE, &nofile, nullptr) != 0)
			throw std::runtime_error("prlimit");
	}
	while (open > 0) {
		double left = deadline - now_ms();
		if (left <= 0 && !r.killed) {
			kill(pid, SIGKILL);
			r.killed = true;
		}
		int ready = poll(fds, 2, left > 0 ? static_cast<int>(left) + 1 : 1000);
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			throw std::runtime_error("poll");
		}
		if (fds[0].events == 0 && fds[1].fd < 0) {
			fds[0].events = POLLIN; /* the tool has ended: read what it left */
			continue;
		}
		for (int i = 0; i < 2; i++) {
			if (fds[i].fd < 0 || fds[i].revents == 0 || fds[i].events == 0)
				continue;
			size_t want = sizeof buf;
			if (i == 0) {
				if (o.read_pause_us > 0)
					usleep(o.read_pause_us);
				want = std::min({want, o.read_chunk, o.read_limit - r.out.size()});
			}
			ssize_t n = read(fds[i].fd, buf, want);
			if (n > 0)
				dst[i]->append(buf, static_cast<size_t>(n));
			if (i == 1 && n > 0 && seen.on && !seen.done) {
				/* The diagnostic: the wait is over, what follows is the exit. */
				r.wait = between(seen.start, sample(pid));
				seen.done = true;
			}
			if (i == 0 && !seen.done) {
				if (!seen.on && r.out.size() >= o.watch_at) {
					seen.start = sample(pid);
					seen.on = true;
				} else if (seen.on && r.out.size() > o.watch_at) {
					r.wait = between(seen.start, sample(pid));
					seen.done = true;
				}
			}
			if (i == 0 && holder >= 0) {
				/* The flag belongs to the pipe, so the tool's end has it too. */
				fcntl(holder, F_SETFL, fcntl(holder, F_GETFL) | O_NONBLOCK);
				close(holder);
				holder = -1;
			}
			if (i == 0 && r.out.size() == o.read_limit)
				n = 0;
			if (n > 0)
				continue;
			if (n == 0 || errno != EINTR) {
				close(fds[i].fd);
				fds[i].fd = -1;
				open--;
			}
		}
	}
}

static outcome
run_once(const std::vector<std::string> &args, const run_opts &o)
{
	const char *bin = o.bin != nullptr ? o.bin : tool_path();
	const char *argv0 = o.argv0 != nullptr ? o.argv0 : bin;
	std::vector<char *> argv;
	/* Under memcheck every run must be free of errors; a leak of what the
	 * tool keeps until exit is still reachable and not one.  What finds
	 * the errors is all there; what only explains them (the origin of an
	 * undefined value, inlined frames in a trace) costs a third of each
	 * run, and a run that failed can be repeated with it by hand. */
	const char *vg = getenv("PELMARK_VALGRIND");
	if (vg != nullptr) {
		for (const char *a :
		     {vg, "-q", "--error-exitcode=99", "--leak-check=full",
		      "--errors-for-leak-kinds=definite,indirect",
		      "--show-leak-kinds=definite,indirect", "--read-inline-info=no"})
			argv.push_back(const_cast<char *>(a));
		argv.push_back(const_cast<char *>(bin));
		bin = vg;
	} else if (!runner().empty()) {
		for (const auto &w : runner())
			argv.push_back(const_cast<char *>(w == "{argv0}" ? argv0 : w.c_str()));
		argv.push_back(const_cast<char *>(bin));
		bin = argv[0];
	} else {
		argv.push_back(const_cast<char *>(argv0));
	}
	for (const auto &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);

	std::vector<std::string> envs;
	/* A library that the builder preloads into every process (a clock
	 * faker, a no-op fsync) would open files into the descriptors that a
	 * test closes and call the functions whose faults it counts; whether
	 * the first operand ends the options is the test's to say, under any
	 * spelling that Windows reads.  A variable the test sets replaces the
	 * harness's own. */
	auto set_here = [&](const char *e) {
		return std::any_of(o.env.begin(), o.env.end(), [&](const std::string &v) {
			size_t eq = v.find('=');
			return strncmp(e, v.c_str(), eq + 1) == 0;
		});
	};
	for (char **e = environ; *e != nullptr; e++)
		if (strncasecmp(*e, "POSIXLY_CORRECT=", 16) != 0 &&
		    strncmp(*e, "LD_PRELOAD=", 11) != 0 && !set_here(*e))
			envs.emplace_back(*e);
	if (o.posixly_correct)
		envs.emplace_back("POSIXLY_CORRECT=1");
	envs.insert(envs.end(), o.env.begin(), o.env.end());
	std::string trace_path;
	if (o.trace) {
		trace_path = temp_file("trace");
		envs.push_back("PELMARK_IO_TRACE=" + trace_path);
	}
	std::vector<char *> envp;
	for (auto &e : envs)
		envp.push_back(e.data());
	envp.push_back(nullptr);

	int outp[2], errp[2];
	if (pipe2(outp, O_CLOEXEC) != 0 || pipe2(errp, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe");

	/* A socket or a terminal in the place of the pipe. */
	int sock_type = o.out == out_to::stream_socket      ? SOCK_STREAM
			: o.out == out_to::seqpacket_socket ? SOCK_SEQPACKET
			: o.out == out_to::dgram_socket     ? SOCK_DGRAM
							    : 0;
	int pty_slave = -1;
	if (sock_type != 0) {
		int sv[2];
		if (socketpair(AF_UNIX, sock_type | SOCK_CLOEXEC, 0, sv) != 0)
			throw std::runtime_error("socketpair");
		/* Full after a few writes, but a record of a block fits; a
		 * datagram of a block is too long. */
		int size = sock_type == SOCK_DGRAM       ? 4096
			   : sock_type == SOCK_SEQPACKET ? 100000
							 : 16384;
		setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
		close(outp[0]);
		close(outp[1]);
		outp[0] = sv[0];
		outp[1] = sv[1];
	} else if (o.out == out_to::pty || o.out == out_to::hung_pty) {
		int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
		if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
			throw std::runtime_error("pty");
		pty_slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
		termios t;
		if (pty_slave < 0 || tcgetattr(pty_slave, &t) != 0)
			throw std::runtime_error("pty slave");
		/* What the tool writes, byte for byte: no CR added before a LF. */
		cfmakeraw(&t);
		tcsetattr(pty_slave, TCSANOW, &t);
		close(outp[0]);
		close(outp[1]);
		outp[1] = pty_slave;
		outp[0] = master;
		if (o.out == out_to::hung_pty) {
			close(master);
			outp[0] = -1;
		}
	}

	/* The tests reckon with a pipe of the usual 64 KiB. */
	fcntl(outp[0], F_SETPIPE_SZ, 65536);
	if (o.nonblock && fcntl(outp[1], F_SETFL, fcntl(outp[1], F_GETFL) | O_NONBLOCK) != 0)
		throw std::runtime_error("fcntl");
	size_t filler = 0;
	if (o.err_full)
		filler = fill(o.out == out_to::shared_pipe ? outp : errp, o.err_room);

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	if (o.cwd != nullptr)
		posix_spawn_file_actions_addchdir_np(&fa, o.cwd);
	int memfd = -1;
	switch (o.out) {
	case out_to::pipe:
	case out_to::broken_pipe:
	case out_to::stream_socket:
	case out_to::seqpacket_socket:
	case out_to::dgram_socket:
	case out_to::pty:
	case out_to::hung_pty:
	case out_to::shared_pipe:
		posix_spawn_file_actions_adddup2(&fa, outp[1], 1);
		break;
	case out_to::dev_full:
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
		break;
	case out_to::closed:
		posix_spawn_file_actions_addclose(&fa, 1);
		break;
	case out_to::sealed:
	case out_to::file:
		memfd = memfd_create("pelmark-out", MFD_CLOEXEC | MFD_ALLOW_SEALING);
		if (memfd < 0 ||
		    (o.out == out_to::sealed && fcntl(memfd, F_ADD_SEALS, F_SEAL_WRITE) != 0))
			throw std::runtime_error("memfd");
		posix_spawn_file_actions_adddup2(&fa, memfd, 1);
		break;
	}
	switch (o.err) {
	case err_to::pipe:
		posix_spawn_file_actions_adddup2(&fa,
						 o.out == out_to::pty           ? pty_slave
						 : o.out == out_to::shared_pipe ? outp[1]
										: errp[1],
						 2);
		break;
	case err_to::dev_full:
		posix_spawn_file_actions_addopen(&fa, 2, "/dev/full", O_WRONLY, 0);
		break;
	case err_to::closed:
		posix_spawn_file_actions_addclose(&fa, 2);
		break;
	}
	int inp[2] = {-1, -1};
	switch (o.in) {
	case in_from::inherit:
		break;
	case in_from::silent_pipe:
		if (pipe2(inp, O_CLOEXEC) != 0)
			throw std::runtime_error("pipe");
		posix_spawn_file_actions_adddup2(&fa, inp[0], 0);
		break;
	case in_from::closed:
		posix_spawn_file_actions_addclose(&fa, 0);
		break;
	}

	/* The child must meet SIGPIPE with its default action, as from a shell. */
	posix_spawnattr_t attr;
	posix_spawnattr_init(&attr);
	sigset_t def;
	sigemptyset(&def);
	if (!o.ignore_sigpipe)
		sigaddset(&def, SIGPIPE);
	if (!o.ignore_sigxfsz)
		sigaddset(&def, SIGXFSZ);
	posix_spawnattr_setsigdefault(&attr, &def);
	posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

	if (o.out == out_to::broken_pipe) {
		close(outp[0]);
		outp[0] = -1;
	}
	pid_t pid;
	/* An ignored signal stays ignored across exec. */
	struct sigaction ign = {}, old = {};
	ign.sa_handler = SIG_IGN;
	struct sigaction old_xfsz = {};
	if (o.ignore_sigpipe)
		sigaction(SIGPIPE, &ign, &old);
	if (o.ignore_sigxfsz)
		sigaction(SIGXFSZ, &ign, &old_xfsz);
	/* Only the soft limit, which the harness can raise again. */
	struct rlimit fsize = {};
	getrlimit(RLIMIT_FSIZE, &fsize);
	if (o.file_limit > 0) {
		struct rlimit limited = fsize;
		limited.rlim_cur = o.file_limit;
		setrlimit(RLIMIT_FSIZE, &limited);
	}
	int rc = posix_spawnp(&pid, bin, &fa, &attr, argv.data(), envp.data());
	if (o.file_limit > 0)
		setrlimit(RLIMIT_FSIZE, &fsize);
	if (o.ignore_sigpipe)
		sigaction(SIGPIPE, &old, nullptr);
	if (o.ignore_sigxfsz)
		sigaction(SIGXFSZ, &old_xfsz, nullptr);
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	int holder = -1;
	if ((o.nonblock_later && o.out == out_to::pipe) || o.shutdown == shut::holder_writes)
		holder = outp[1];
	else
		close(outp[1]);
	close(errp[1]);
	if (memfd >= 0 && o.out != out_to::file)
		close(memfd);
	if (inp[0] >= 0)
		close(inp[0]);
	if (rc != 0)
		throw std::runtime_error(std::string("spawn: ") + strerror(rc));

	outcome r;
	bool read_out = o.out == out_to::pipe || o.out == out_to::pty ||
			o.out == out_to::shared_pipe || o.out == out_to::stream_socket ||
			o.out == out_to::seqpacket_socket;
	/* A datagram socket never ends, so it is held unread until the tool has. */
	int unread = -1;
	if (o.out == out_to::dgram_socket) {
		unread = outp[0];
		outp[0] = -1;
	}
	if (!read_out && outp[0] >= 0) {
		close(outp[0]);
		outp[0] = -1;
	}
	watch seen;
	if (o.err_full)
		wait_asleep(pid);
	drain(pid, outp[0], errp[0], holder, o, r, seen);
	if (o.err_full) {
		/* What the harness put there first, whole, or the test sees it all. */
		std::string &got = o.out == out_to::shared_pipe ? r.out : r.err;
		if (got.size() >= filler && got.find_first_not_of(filler_byte) >= filler)
			got.erase(0, filler);
	}
	if (holder >= 0)
		close(holder);
	if (inp[1] >= 0)
		close(inp[1]);

	int st;
	struct rusage ru = {};
	while (wait4(pid, &st, 0, &ru) < 0)
		if (errno != EINTR)
			throw std::runtime_error("wait4");
	r.cpu_ms = ms_of({ru.ru_utime.tv_sec, ru.ru_utime.tv_usec * 1000}) +
		   ms_of({ru.ru_stime.tv_sec, ru.ru_stime.tv_usec * 1000});
	if (seen.on && !seen.done) {
		/* The output ended while watched: the end is the child's last word. */
		probe end;
		end.wall_ms = now_ms();
		end.cpu_ms = ms_of({ru.ru_utime.tv_sec, ru.ru_utime.tv_usec * 1000}) +
			     ms_of({ru.ru_stime.tv_sec, ru.ru_stime.tv_usec * 1000});
		r.wait = between(seen.start, end);
	}
	if (o.out == out_to::file) {
		char buf[65536];
		ssize_t n;
		lseek(memfd, 0, SEEK_SET);
		while ((n = read(memfd, buf, sizeof buf)) > 0)
			r.out.append(buf, static_cast<size_t>(n));
		close(memfd);
	}
	if (unread >= 0)
		close(unread);
	if (o.trace) {
		std::ifstream in(trace_path);
		std::getline(in, r.trace);
		unlink(trace_path.c_str());
	}
	if (WIFEXITED(st))
		r.status = WEXITSTATUS(st);
	else if (WIFSIGNALED(st))
		r.signal = WTERMSIG(st);
	return r;
}

/*
 * Under wine a run has now and then (a few times in thousands, most under
 * load) ended with status 1 and nothing on either stream, as when wine
 * cannot start the tool at all, or with status 127 after all the tool's
 * words.  The same run again gave what it should.  The tool never ends
 * with 127, nor with 1 and nothing written unless a test took its streams
 * away, which the second run repeats.
 */
outcome
run(const std::vector<std::string> &args, const run_opts &o)
{
	outcome r = run_once(args, o);
	bool wine = !runner().empty() && runner()[0].find("wine") != std::string::npos;
	if (wine && (r.status == 127 || (r.status == 1 && r.out.empty() && r.err.empty()))) {
		fprintf(stderr,
			"wine: a run ended with status %d and may not have started; once more\n",
			r.status);
		r = run_once(args, o);
	}
	return r;
}
