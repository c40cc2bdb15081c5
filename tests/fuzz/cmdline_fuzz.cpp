/* SPDX-License-Identifier: MIT */
// The whole run, in-process.  An exit() comes back here through longjmp,
// standard output and standard error (descriptors 1 and 2) go to memory,
// and what the run allocated is released afterwards, since the tool itself
// keeps its list until the process ends.
//
// An input is a header of 9 bytes, which names a fault, and a body.  A
// body whose first byte is even is a program of options that a model here
// turns into the words and into the exact output they must give; an odd
// one is raw words split at NULs, which are checked for the shape of their
// output only.  Each run is done once without the fault and once with it,
// and the two must agree as the fault allows.
#include <errno.h>
#include <getopt.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "../help_text.h"
#include "pelmark.h"
#include "../texts.h"

int pelmark_main(int argc, char *argv[]);

namespace
{
enum fault_kind {
	none,
	write_fails, /* every write from byte `at` on fails */
	write_fails_once,
	would_block,     /* `count` writes at byte `at` would block */
	interrupted,     /* `count` writes at byte `at` are interrupted */
	zero_writes,     /* `count` writes at byte `at` take nothing */
	poll_fails_once, /* as would_block, and the first poll fails */
	poll_fails,      /* as would_block, and every poll fails */
	alloc_fails,     /* the `at`-th allocation fails */
	close_fails,
	poll_silent, /* at byte `at` the descriptor is full and poll never wakes, but a
		      * write after it fails: a socket whose reader has shut */
	kinds
};

enum mode { blocking, nonblocking, nonblocking_later };

struct fault {
	fault_kind kind = none;
	int err = EIO;
	mode fd_mode = blocking;
	uint32_t at = 0;
	unsigned count = 1;
	size_t chunk = SIZE_MAX; /* the most that one write takes */
};

/* The state of one run. */
jmp_buf back;
int status;
bool tracking;
std::unordered_set<void *> *live;
std::string out, err_out;
fault f;
unsigned allocs;
bool blocked;        /* the last write took nothing: a sleep or a ready poll must come next */
bool dead;           /* a write failed for good: no write may follow */
unsigned left;       /* would-block or interrupted writes still to come */
unsigned fd1_closes; /* closes of descriptor 1 */
bool poll_failed;
bool silent_polled; /* poll_silent: the tool has waited, and the next write fails */

const char *const usage_tail = help_synopsis;
const char *const rows = help_rows;
const char *const paragraph = help_paragraph;
/* Writes in a row that take nothing before the tool gives up. */
const unsigned zero_writes_allowed = 16;
} // namespace

extern "C" {
void *__real_malloc(size_t);
void __real_free(void *);
ssize_t __real_write(int, const void *, size_t);
int __real_close(int);
int __real_poll(pollfd *, nfds_t, int);
int __real_nanosleep(const timespec *, timespec *);
[[noreturn]] void __real_exit(int);

/* Only the tool's own exits come back; the fuzzer's end the process. */
[[noreturn]] void
__wrap_exit(int s)
{
	if (!tracking)
		__real_exit(s);
	tracking = false;
	status = s;
	longjmp(back, 1);
}

ssize_t
__wrap_write(int fd, const void *p, size_t n)
{
	if (tracking && fd == 2) {
		err_out.append(static_cast<const char *>(p), n);
		return static_cast<ssize_t>(n);
	}
	if (!tracking || fd != 1)
		return __real_write(fd, p, n);
	/* Writing again at once would spin; writing after a failure splices. */
	if (blocked || dead || fd1_closes > 0)
		abort();
	bool reached = out.size() >= f.at;
	bool nonblock = f.fd_mode == nonblocking || (f.fd_mode == nonblocking_later && reached);
	switch (f.kind) {
	case write_fails:
	case write_fails_once:
		if (reached) {
			dead = true;
			if (f.kind == write_fails_once)
				f.kind = none; /* the next write would go through */
			errno = f.err;
			return -1;
		}
		n = std::min<size_t>(n, f.at - out.size());
		break;
	case poll_silent:
		if (reached) {
			blocked = !silent_polled;
			dead = silent_polled;
			errno = silent_polled ? EPIPE : EAGAIN;
			return -1;
		}
		n = std::min<size_t>(n, f.at - out.size());
		break;
	case zero_writes:
	case would_block:
	case interrupted:
	case poll_fails_once:
	case poll_fails:
		/* Only a non-blocking descriptor would block. */
		if (reached && left > 0 &&
		    (f.kind == interrupted || f.kind == zero_writes || nonblock)) {
			left--;
			blocked = f.kind != interrupted;
			if (f.kind == zero_writes)
				return 0;
			errno = f.kind != interrupted ? EAGAIN : EINTR;
			return -1;
		}
		if (!reached)
			n = std::min<size_t>(n, f.at - out.size());
		break;
	default:
		break;
	}
	n = std::min(n, f.chunk);
	out.append(static_cast<const char *>(p), n);
	return static_cast<ssize_t>(n);
}

int
__wrap_poll(pollfd *fds, nfds_t n, int timeout)
{
	if (!tracking)
		return __real_poll(fds, n, timeout);
	/* The tool waits for standard output alone, only when it must, and
	 * never for long without trying the write again. */
	if (n != 1 || fds[0].fd != 1 || !(fds[0].events & POLLOUT) || !blocked || timeout <= 0 ||
	    timeout > 2000)
		abort();
	if (f.kind == poll_silent) {
		blocked = false;
		silent_polled = true;
		return 0;
	}
	if (f.kind == poll_fails || (f.kind == poll_fails_once && !poll_failed)) {
		poll_failed = true;
		errno = f.err;
		return -1;
	}
	blocked = false;
	fds[0].revents = POLLOUT;
	return 1;
}

/* A sleep is as good as a ready poll, and takes no time here. */
int
__wrap_nanosleep(const timespec *t, timespec *rem)
{
	if (!tracking)
		return __real_nanosleep(t, rem);
	if (t->tv_sec != 0 || t->tv_nsec <= 0 || t->tv_nsec > 100000000)
		abort(); /* a wait that is not short, or none at all */
	blocked = false;
	return 0;
}

int
__wrap_close(int fd)
{
	if (!tracking || fd != 1)
		return __real_close(fd);
	if (++fd1_closes == 1 && f.kind == close_fails) {
		errno = EIO;
		return -1;
	}
	return 0;
}

void *
__wrap_malloc(size_t n)
{
	if (tracking && f.kind == alloc_fails && ++allocs == f.at)
		return nullptr;
	void *p = __real_malloc(n);
	if (tracking && p != nullptr) {
		tracking = false;
		live->insert(p);
		tracking = true;
	}
	return p;
}

void
__wrap_free(void *p)
{
	if (tracking && p != nullptr) {
		tracking = false;
		live->erase(p);
		tracking = true;
	}
	__real_free(p);
}
}

namespace
{

struct result {
	int status = 0;
	std::string out, err;
};

result
run(std::vector<std::string> words, const fault &with)
{
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	optind = 0;
	status = -1;
	out.clear();
	err_out.clear();
	f = with;
	allocs = 0;
	blocked = dead = poll_failed = silent_polled = false;
	left = with.count;
	fd1_closes = 0;

	tracking = true;
	if (setjmp(back) == 0)
		status = pelmark_main(static_cast<int>(words.size()), argv.data());
	/* A run refused before its output began has not ended it, and the
	 * next run must find it as new. */
	f.kind = none;
	tracking = true;
	if (fd1_closes == 0)
		out_flush();
	err_flush();
	tracking = false;

	result r{status, out, err_out};
	for (void *q : *live)
		__real_free(q);
	live->clear();
	return r;
}

/* Reads the input a byte at a time; past its end, zeros. */
struct reader {
	const uint8_t *p, *end;
	bool more() const
	{
		return p < end;
	}
	unsigned byte()
	{
		return p < end ? *p++ : 0;
	}
};

/*
 * The model: each operation gives the words of one option and what the
 * tool must make of them, from the tool's documented behaviour alone.
 */
struct model {
	std::vector<std::string> words{"pelmark"};
	std::vector<std::string> msgs{"G21", "G90"};
	std::string diag;   /* the diagnostic that ends the run, if any */
	bool help = false;  /* -h ended the run */
	bool usage = false; /* the parser refused an option: its line, then help */
	size_t bytes = 0;   /* in the words */
	bool ended() const
	{
		return help || usage || !diag.empty();
	}
};

bool
numeric(const std::string &s)
{
	return std::all_of(s.begin(), s.end(),
			   [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
	       std::count(s.begin(), s.end(), '.') <= 1;
}

/* A numeric text, or with bad set one that is not; a coordinate field never
 * holds a separator, so that how many fields there are is up to the caller. */
std::string
number(reader &in, size_t len, bool bad, bool field = false)
{
	std::string s;
	unsigned seed = in.byte();
	for (size_t i = 0; i < len; i++) {
		seed = seed * 1103515245u + 12345u;
		s += static_cast<char>('0' + (seed >> 16) % 10);
	}
	unsigned dot = in.byte();
	if (dot < 128 && !s.empty())
		s[dot % s.size()] = '.';
	else if (dot >= 250)
		s += '.';
	if (bad) {
		static const char wrong[] = "-+e x/.,:";
		size_t at = s.empty() ? 0 : in.byte() % (s.size() + 1);
		s.insert(at, 1, wrong[in.byte() % (sizeof wrong - (field ? 3 : 1))]);
		if (numeric(s)) /* "1..2" from a dot next to the dot */
			s += 'x';
	}
	return s;
}

/* The length of a number: mostly short, now and then longer than a block. */
size_t
length(reader &in)
{
	static const size_t longer[] = {20000, 40000, 70000, 140000};
	unsigned l = in.byte();
	return l < 252 ? l % 24 : longer[l - 252];
}

/* Puts an option and its argument into words, together or apart. */
void
option(model &m, char letter, const std::string &arg, bool together)
{
	std::string o = std::string("-") + letter;
	if (together && !arg.empty()) {
		m.words.push_back(o + arg);
	} else {
		m.words.push_back(o);
		m.words.push_back(arg);
	}
}

void
numeric_option(model &m, reader &in, char letter, unsigned op)
{
	const option_text &t = text_of(letter);
	bool bad = in.byte() % 16 == 0;
	std::string arg = number(in, length(in), bad);
	option(m, letter, arg, op & 4);
	if (bad)
		m.diag = t.diag;
	else
		m.msgs.push_back(t.code + arg);
}

void
motion_option(model &m, reader &in, char letter, unsigned op)
{
	const option_text &t = text_of(letter);
	unsigned shape = in.byte();
	char sep = shape & 1 ? ',' : ':';
	std::string arg, words;
	bool bad = false;
	for (int axis = 0; axis < 3; axis++) {
		if (axis > 0)
			arg += sep;
		unsigned kind = in.byte() % 8;
		if (kind == 0) {
			/* empty */
		} else if (kind == 1) {
			arg += '_';
		} else {
			bool wrong = kind == 7 && shape & 2;
			std::string v = number(in, in.byte() % 12, wrong, true);
			if (!wrong && v.empty())
				v = "0";
			arg += v;
			words += std::string(1, static_cast<char>('X' + axis)) + v + " ";
			bad |= wrong;
		}
	}
	if (shape & 4 && shape & 8) { /* a field too many or too few, or both separators */
		if (shape & 16)
			arg += sep + std::string("1");
		else if (shape & 32)
			arg[arg.rfind(sep)] = sep == ':' ? ',' : ':';
		else
			arg.erase(arg.rfind(sep));
		bad = true;
	}
	option(m, letter, arg, op & 4);
	if (bad)
		m.diag = bad_coords;
	else if (words.empty())
		m.diag = t.diag;
	else
		m.msgs.push_back(t.code + words);
}

void
extruder_option(model &m, reader &in, char letter, unsigned op)
{
	static const char *const states[] = {"on", "reverse", "off"};
	static const char *const msgs[] = {"M101", "M102", "M103"};
	static const char *const wrong[] = {"",     "o",   "onn",  "of",
					    "offf", " on", "off ", "reverse."};
	unsigned pick = in.byte(), cases = in.byte();
	if (pick % 8 == 7) {
		option(m, letter, wrong[in.byte() % 8], op & 4);
		m.diag = text_of(letter).diag;
		return;
	}
	std::string arg = states[pick % 3];
	for (size_t i = 0; i < arg.size(); i++)
		if (cases >> i & 1)
			arg[i] = static_cast<char>(arg[i] - 'a' + 'A');
	option(m, letter, arg, op & 4);
	m.msgs.push_back(msgs[pick % 3]);
}

void
zero_option(model &m, reader &in, char letter, unsigned op)
{
	static const char alphabet[] = "xyzXYZ,- 1a.\xc3\xa9";
	std::string arg;
	bool named[3] = {false, false, false};
	for (unsigned n = in.byte() % 8; n > 0; n--) {
		char c = alphabet[in.byte() % (sizeof alphabet - 1)];
		arg += c;
		if (c >= 'x' && c <= 'z')
			named[c - 'x'] = true;
		if (c >= 'X' && c <= 'Z')
			named[c - 'X'] = true;
	}
	option(m, letter, arg, op & 4);
	if (!named[0] && !named[1] && !named[2]) {
		m.diag = text_of(letter).diag;
		return;
	}
	m.msgs.push_back(std::string("G1 ") + (named[0] ? "X-999 " : "") +
			 (named[1] ? "Y-999 " : "") + (named[2] ? "Z-999" : ""));
	m.msgs.push_back(std::string("G92 ") + (named[0] ? "X0 " : "") + (named[1] ? "Y0 " : "") +
			 (named[2] ? "Z0" : ""));
}

/* Enough for output of many blocks, few enough for many runs a second. */
const size_t max_words = 20000;
const size_t max_bytes = 1 << 20;

/* An option without an argument: its message. */
void
plain_option(model &m, reader &, char letter, unsigned)
{
	m.words.push_back(std::string("-") + letter);
	m.msgs.push_back(text_of(letter).code);
}

/* What the model makes of each option but -h, which a step of its own gives. */
const struct {
	char letter;
	void (*make)(model &, reader &, char, unsigned);
} options_modelled[] = {
	{'i', plain_option},   {'m', plain_option},   {'a', plain_option},    {'r', plain_option},
	{'s', numeric_option}, {'d', numeric_option}, {'t', numeric_option},  {'f', numeric_option},
	{'p', motion_option},  {'l', motion_option},  {'e', extruder_option}, {'z', zero_option},
};

/*
 * A step's first byte names its kind, whatever options there are, so that
 * a seed keeps its program when one is added or another removed.  From
 * first_option on it names an option by its letter, 'a' + (op -
 * first_option) % 26, and a letter that no option has is passed over;
 * below, op % 8 is the repeat of the step before (for output of many
 * blocks), -h, an option refused, or, five of the eight, an operand.
 */
enum step_kind { repeat_kind, help_kind, refused_kind, operand_kind, option_kind, no_option };
const unsigned first_option = 0x60;

step_kind
kind_of(unsigned op, char *letter)
{
	if (op < first_option)
		return op % 8 < operand_kind ? static_cast<step_kind>(op % 8) : operand_kind;
	*letter = static_cast<char>('a' + (op - first_option) % 26);
	for (const auto &k : options_modelled)
		if (k.letter == *letter)
			return option_kind;
	return no_option;
}

/*
 * The model knows every option that the help names and no other; else
 * the fuzzer would try a program the tool reads otherwise, or never try
 * an option at all.  Named, then the run stops.
 */
void
check_options_modelled()
{
	bool ok = true;
	for (const auto &o : help_options()) {
		bool known = o.letter == 'h';
		for (const auto &k : options_modelled)
			known |= k.letter == o.letter;
		if (!known) {
			fprintf(stderr, "the fuzz model has no option -%c\n", o.letter);
			ok = false;
		}
	}
	/* Each option's texts, as its kind needs them: the makers that write
	 * its message, or the start of it, from its row; one of its own words
	 * its messages itself. */
	for (const auto &k : options_modelled) {
		const option_text *t = find_text(k.letter);
		bool takes = k.make != plain_option;
		bool written = k.make == plain_option || k.make == numeric_option ||
			       k.make == motion_option;
		if (t == nullptr || (written && *t->code == '\0') || (takes && *t->diag == '\0')) {
			fprintf(stderr, "tests/texts.h lacks the texts of -%c\n", k.letter);
			ok = false;
		}
	}
	/* Each maker sends the option it is named for, whatever its bytes: one
	 * that sent another letter would leave its own option never tried. */
	for (const auto &k : options_modelled)
		for (unsigned b = 0; b < 256; b++) {
			uint8_t bytes[8];
			for (unsigned i = 0; i < sizeof bytes; i++)
				bytes[i] = static_cast<uint8_t>(b * (2 * i + 1) + i);
			reader in{bytes, bytes + sizeof bytes};
			model m;
			k.make(m, in, k.letter, b);
			if (m.words.size() < 2 ||
			    m.words[1].compare(0, 2, std::string("-") + k.letter) != 0) {
				fprintf(stderr, "the fuzz model's maker of -%c sends %s\n",
					k.letter,
					m.words.size() < 2 ? "nothing" : m.words[1].c_str());
				ok = false;
				break;
			}
		}
	for (const auto &k : options_modelled)
		if (help_optstring().find(k.letter) == std::string::npos) {
			fprintf(stderr, "the fuzz model has -%c, which the help does not name\n",
				k.letter);
			ok = false;
		}
	if (!ok)
		abort();
}

/* Where the seeds' lister wants it, what each step was: the offset of its
 * first byte in the input, and its kind. */
std::vector<std::pair<size_t, std::string>> *steps_seen;
const uint8_t *input;

void
seen(const reader &in, const std::string &what)
{
	if (steps_seen != nullptr)
		steps_seen->emplace_back(static_cast<size_t>(in.p - 1 - input), what);
}

/* One option or operand of a program; what kind of step it was. */
step_kind
step(model &m, reader &in, unsigned op, size_t &last_words, size_t &last_msgs)
{
	size_t words_before = m.words.size(), msgs_before = m.msgs.size();
	char letter = 0;
	step_kind kind = kind_of(op, &letter);
	seen(in, kind == option_kind    ? std::string("-") + letter
		 : kind == no_option    ? std::string("skip-") + letter
		 : kind == repeat_kind  ? "repeat"
		 : kind == help_kind    ? (op & 16 ? "-ih" : "-h")
		 : kind == refused_kind ? (op & 16 ? "unknown" : "-?")
		 : op & 16              ? "-"
					: "G1");

	if (kind == no_option) {
		return kind;
	} else if (kind == option_kind) {
		for (const auto &k : options_modelled)
			if (k.letter == letter)
				k.make(m, in, letter, op);
	} else if (kind == repeat_kind) {
		std::vector<std::string> w(m.words.begin() + static_cast<long>(last_words),
					   m.words.end());
		std::vector<std::string> g(m.msgs.begin() + static_cast<long>(last_msgs),
					   m.msgs.end());
		size_t size = 1;
		for (const auto &x : w)
			size += x.size() + 1;
		for (unsigned n = in.byte() * 4;
		     n > 0 && m.words.size() < max_words && m.bytes < max_bytes; n--) {
			m.bytes += size;
			m.words.insert(m.words.end(), w.begin(), w.end());
			m.msgs.insert(m.msgs.end(), g.begin(), g.end());
		}
		return kind;
	} else if (kind == help_kind) {
		m.words.push_back(op & 16 ? "-ih" : "-h");
		m.help = true;
	} else if (kind == refused_kind) {
		m.words.push_back(op & 16 ? unknown_option() : "-?");
		m.usage = true;
	} else { /* an operand, passed over */
		m.words.push_back(op & 16 ? "-" : "G1");
	}
	last_words = words_before;
	last_msgs = msgs_before;
	return kind;
}

/* Builds the words and the expected outcome of a program of options. */
model
generate(reader &in)
{
	model m;
	size_t last_words = 1, last_msgs = 2;
	while (in.more() && m.words.size() < max_words && m.bytes < max_bytes) {
		unsigned op = in.byte();
		if (!m.ended()) {
			size_t before = m.words.size();
			if (step(m, in, op, last_words, last_msgs) != repeat_kind)
				for (size_t i = before; i < m.words.size(); i++)
					m.bytes += m.words[i].size() + 1;
			continue;
		}
		/* Words after the end of a run are never read. */
		model after;
		size_t w = 0, g = 0;
		after.words.clear();
		step(after, in, op, w, g);
		m.words.insert(m.words.end(), after.words.begin(), after.words.end());
	}
	return m;
}

/* The output the model says the run must give. */
result
expected(const model &m, const std::string &parser_line)
{
	result r;
	std::string usage = m.words[0] + usage_tail + rows;
	if (m.words.size() == 1 || m.usage) {
		r.status = 1;
		r.out = paragraph;
		r.err = (m.usage ? parser_line : "") + usage;
	} else if (!m.diag.empty()) {
		r.status = 1;
		r.err = m.diag;
	} else if (m.help) {
		r.out = paragraph;
		r.err = usage;
	} else {
		for (const auto &g : m.msgs)
			r.out += g + "\r\n";
	}
	return r;
}

bool
crlf_only(const std::string &s)
{
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
			return false;
		if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
			return false;
	}
	return s.empty() || s.back() == '\n';
}

/* The shape every run of raw words must have. */
void
check_shape(const result &r)
{
	std::string usage = std::string("pelmark") + usage_tail + rows;
	bool help = r.out == paragraph && r.err.size() >= usage.size() &&
		    r.err.compare(r.err.size() - usage.size(), usage.size(), usage) == 0;
	if (r.status == 0) {
		bool gcode =
			r.out.rfind("G21\r\nG90\r\n", 0) == 0 && crlf_only(r.out) && r.err.empty();
		if (!gcode && !help)
			abort();
	} else if (r.status == 1) {
		if (r.err.empty() || r.err.back() != '\n' || !(r.out.empty() || help))
			abort();
	} else {
		abort();
	}
}

/* The tool's own words for the faults made here, whatever the C library says. */
std::string
write_error(int err)
{
	const char *reason = err == EIO      ? "Input/output error"
			     : err == ENOSPC ? "No space left on device"
			     : err == EPIPE  ? "Broken pipe"
					     : nullptr;
	if (reason == nullptr)
		abort();
	return std::string("Error writing standard output: ") + reason + "\n";
}

/* What a run with fault f must give, from the same run without it. */
void
check_fault(const result &ref, const result &r, const fault &with)
{
	bool same = r.status == ref.status && r.out == ref.out && r.err == ref.err;
	/* A run that already fails adds nothing of its own to a failed write. */
	auto cut = [&](size_t at, int err) {
		if (at >= ref.out.size())
			return same;
		return r.status == 1 && r.out == ref.out.substr(0, at) &&
		       r.err == (ref.status == 0 ? ref.err + write_error(err) : ref.err);
	};
	bool ok;
	switch (with.kind) {
	case write_fails:
	case write_fails_once:
		ok = cut(with.at, with.err);
		break;
	case alloc_fails:
		ok = same || (r.status == 1 && r.out.empty() && r.err == out_of_memory);
		if (allocs < with.at && !same)
			ok = false;
		break;
	case zero_writes:
		/* A few are waited out; as many as the tool allows are a failure. */
		ok = with.count < zero_writes_allowed ? same : cut(with.at, EIO);
		break;
	case poll_silent:
		ok = cut(with.at, EPIPE);
		break;
	case close_fails:
		ok = ref.status == 0 ? r.status == 1 && r.out == ref.out &&
					       r.err == ref.err + write_error(EIO)
				     : same;
		break;
	default:
		ok = same;
		break;
	}
	if (!ok)
		abort();
}

fault
read_fault(reader &in)
{
	static const int errs[] = {EIO, ENOSPC, EPIPE};
	static const int poll_errs[] = {EINVAL, ENOMEM};
	fault x;
	/* Sixteen values, room for kinds to come: a seed keeps its fault. */
	unsigned k = in.byte() % 16;
	x.kind = k < kinds ? static_cast<fault_kind>(k) : none;
	unsigned e = in.byte();
	x.err = x.kind == poll_fails || x.kind == poll_fails_once ? poll_errs[e % 2] : errs[e % 3];
	x.fd_mode = static_cast<mode>(in.byte() % 3);
	x.at = 0;
	for (int i = 0; i < 4; i++)
		x.at = x.at << 8 | in.byte();
	unsigned count = in.byte();
	/* Both sides of the tool's bound on writes that take nothing. */
	x.count = x.kind == zero_writes ? 1 + count % 20 : 1 + count % 4;
	unsigned c = in.byte();
	x.chunk = c == 0 ? SIZE_MAX : static_cast<size_t>(c) * c + 1;
	return x;
}

/* An input: its fault, and its words with, for a program of options, the
 * model's word on them. */
struct decoded {
	fault with;
	bool modelled = false;
	model m;
	std::vector<std::string> words;
};

decoded
decode(const uint8_t *data, size_t size)
{
	if (live == nullptr) {
		check_options_modelled();
		live = new std::unordered_set<void *>;
	}
	decoded d;
	reader in{data, data + size};
	input = data;
	d.with = read_fault(in);
	d.modelled = in.more() && *in.p % 2 == 0;
	in.byte();
	if (d.modelled) {
		d.m = generate(in);
		d.words = d.m.words;
		return d;
	}
	d.words.emplace_back("pelmark");
	if (in.more())
		d.words.emplace_back();
	for (; in.more(); in.p++) {
		if (*in.p == '\0')
			d.words.emplace_back();
		else
			d.words.back() += static_cast<char>(*in.p);
	}
	return d;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	decoded d = decode(data, size);
	fault with = d.with;
	const std::vector<std::string> &words = d.words;
	const model &m = d.m;
	result ref;
	if (d.modelled) {
		ref = run(words, fault{});
		/* The parser's own line is the platform's: one line, whatever it says. */
		std::string line;
		if (m.usage && ref.err.find('\n') != std::string::npos)
			line = ref.err.substr(0, ref.err.find('\n') + 1);
		result want = expected(m, line);
		if (ref.status != want.status || ref.out != want.out || ref.err != want.err)
			abort();
	} else {
		ref = run(words, fault{});
		check_shape(ref);
	}
	if (with.kind == none)
		return 0;
	/* A fault at a byte that the output never reaches is no fault at all. */
	if (with.kind != alloc_fails)
		with.at %= static_cast<uint32_t>(ref.out.size() + 1);
	result r = run(words, with);
	check_fault(ref, r, with);
	return 0;
}

#ifdef PELMARK_SEEDS
/* A file's bytes; false where it cannot be read. */
bool
read_file(const char *path, std::vector<uint8_t> &data)
{
	FILE *fp = fopen(path, "rb");
	if (fp == nullptr)
		return false;
	for (int c; (c = getc(fp)) != EOF;)
		data.push_back(static_cast<uint8_t>(c));
	return fclose(fp) == 0;
}

const char *const faults[] = {
	"none",        "write_fails", "write_fails_once", "would_block",
	"interrupted", "zero_writes", "poll_fails_once",  "poll_fails",
	"alloc_fails", "close_fails", "poll_silent",
};
static_assert(sizeof faults / sizeof faults[0] == kinds, "a name for every fault");

/* The first byte of a step of that kind, for the tool that writes seeds. */
unsigned
op_of(step_kind kind, char letter, unsigned bits)
{
	if (kind != option_kind)
		return (bits & 16) | kind;
	for (unsigned op = first_option + static_cast<unsigned>(letter - 'a'); op < 256; op += 26)
		if ((op & 4) == (bits & 4))
			return op;
	abort();
}

/*
 * cmdline_seeds --write OUT SEED fault=NAME OFFSET:STEP...: SEED again as
 * OUT, with the fault and the steps at those offsets written in this
 * encoding, each step's other bits kept: how a corpus is written anew
 * from what the lister of the encoding it was made in says of it.
 */
int
write_seed(int argc, char *argv[])
{
	if (argc < 5 || strncmp(argv[4], "fault=", 6) != 0)
		return 2;
	std::vector<uint8_t> data;
	if (!read_file(argv[3], data))
		return 2;
	const auto *named = std::find_if(std::begin(faults), std::end(faults), [&](const char *n) {
		return strcmp(n, argv[4] + 6) == 0;
	});
	if (named == std::end(faults) || data.empty())
		return 2;
	data[0] = static_cast<uint8_t>(named - std::begin(faults));
	for (int i = 5; i < argc; i++) {
		const char *colon = strchr(argv[i], ':');
		size_t at = strtoul(argv[i], nullptr, 10);
		if (colon == nullptr || at >= data.size())
			return 2;
		const std::string s = colon + 1;
		step_kind k = s == "repeat"                 ? repeat_kind
			      : s == "-h" || s == "-ih"     ? help_kind
			      : s == "-?" || s == "unknown" ? refused_kind
			      : s == "-" || s == "G1"       ? operand_kind
							    : option_kind;
		if (k == option_kind && (s.size() != 2 || s[0] != '-'))
			return 2;
		unsigned bits = s == "-ih" || s == "unknown" || s == "-" ? 16
				: s == "G1"                              ? 0
									 : data[at];
		data[at] = static_cast<uint8_t>(op_of(k, s[1], bits));
	}
	FILE *file = fopen(argv[2], "wb");
	if (file == nullptr)
		return 2;
	bool written = fwrite(data.data(), 1, data.size(), file) == data.size();
	return fclose(file) == 0 && written ? 0 : 2;
}

/*
 * cmdline_seeds SEED...: what each seed is, a line each: its name, its
 * fault, each step of its program with the offset of the byte that names
 * it, and how the run without the fault ends, with how many bytes of
 * output and the byte that the fault is at.
 */
int
main(int argc, char *argv[])
{
	if (argc > 1 && strcmp(argv[1], "--write") == 0)
		return write_seed(argc, argv);
	for (int i = 1; i < argc; i++) {
		std::vector<uint8_t> data;
		if (!read_file(argv[i], data)) {
			perror(argv[i]);
			return 2;
		}
		std::vector<std::pair<size_t, std::string>> steps;
		steps_seen = &steps;
		decoded d = decode(data.data(), data.size());
		steps_seen = nullptr;
		result ref = run(d.words, fault{});
		const char *end = !d.modelled           ? "raw"
				  : d.words.size() == 1 ? "no-arguments"
				  : d.m.usage           ? "usage"
				  : !d.m.diag.empty()   ? "diagnostic"
				  : d.m.help            ? "help"
							: "output";
		size_t at =
			d.with.kind == alloc_fails ? d.with.at : d.with.at % (ref.out.size() + 1);
		const char *name = strrchr(argv[i], '/');
		printf("%s fault=%s", name != nullptr ? name + 1 : argv[i], faults[d.with.kind]);
		if (d.with.kind != none)
			printf("/%s/%s",
			       d.with.err == EIO      ? "EIO"
			       : d.with.err == ENOSPC ? "ENOSPC"
			       : d.with.err == EPIPE  ? "EPIPE"
						      : "other",
			       d.with.fd_mode == blocking      ? "blocking"
			       : d.with.fd_mode == nonblocking ? "nonblocking"
							       : "nonblocking_later");
		for (const auto &s : steps)
			printf(" %zu:%s", s.first, s.second.c_str());
		printf(" -> %s out=%zu at=%zu\n", end, ref.out.size(), at);
	}
	return 0;
}
#endif
