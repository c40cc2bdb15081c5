/* SPDX-License-Identifier: MIT */
// Command lines of every shape, drawn from a seed, run through the binary
// under test and compared, bytes and status, with what a model of the
// command line says they must give: how the parser reads each word with the
// GNU conventions, what each option makes of its argument, and the
// parser's line in the platform's words.  The reading is each C library's,
// so this holds every build's binary to one reading.
//
// PELMARK_MODEL_LINES sets how many lines (1000 by default), and
// PELMARK_MODEL_SEED the seed of the first; line i is drawn from seed + i,
// so that a failure's seed, with PELMARK_MODEL_LINES=1, runs that line
// alone.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cli.h"
#include "help_text.h"
#include "texts.h"

namespace
{

struct line {
	std::vector<std::string> args;
	bool posix = false;
	std::string argv0;     /* empty for the binary's own path */
	bool err_full = false; /* standard error full and non-blocking, */
	size_t err_room = 0;   /* with this much room left */
};

struct want {
	std::string out, err;
	int status = 0;
};

/* The option letters, and which take an argument, as the help names them. */
const std::string letters = help_optstring();

bool
isnum(const std::string &s)
{
	size_t stops = 0;
	for (char c : s) {
		if (c == '.')
			stops++;
		else if (c < '0' || c > '9')
			return false;
	}
	return stops <= 1;
}

/* The axis words of a coordinate text, or "!" when it is refused. */
std::string
decode(const std::string &s)
{
	size_t colons = 0, commas = 0;
	for (char c : s) {
		colons += c == ':';
		commas += c == ',';
	}
	if (colons != 2 && commas != 2)
		return "!";
	char sep = colons == 2 ? ':' : ',';
	std::string words, field;
	int axis = 0;
	for (size_t i = 0; i <= s.size(); i++) {
		if (i < s.size() && s[i] != sep) {
			field += s[i];
			continue;
		}
		if (!field.empty() && field != "_") {
			if (!isnum(field))
				return "!";
			words += std::string(1, static_cast<char>('X' + axis)) + field + " ";
		}
		field.clear();
		axis++;
	}
	return words;
}

/* ASCII letters alike in either case, every other byte as it is. */
bool
same_word(const std::string &a, const char *b)
{
	if (a.size() != strlen(b))
		return false;
	for (size_t i = 0; i < a.size(); i++) {
		char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
		if (c != b[i])
			return false;
	}
	return true;
}

/*
 * What each option with an argument makes of it, one row a letter: the
 * reading of its kind, which takes the start of its message and the
 * diagnostic that refuses its argument from texts.h.  A reading gives the
 * diagnostic that ends the run, or "" and the messages.
 */
using reading = std::string (*)(const option_text &, const std::string &,
				std::vector<std::string> &);
struct option_row {
	char letter;
	reading read;
};

std::string
numeric_arg(const option_text &o, const std::string &arg, std::vector<std::string> &msgs)
{
	if (!isnum(arg))
		return o.diag;
	msgs.push_back(o.code + arg);
	return "";
}

/* An argument that decodes to no axis gives the row's diagnostic. */
std::string
coords_arg(const option_text &o, const std::string &arg, std::vector<std::string> &msgs)
{
	std::string words = decode(arg);
	if (words == "!")
		return bad_coords;
	if (words.empty())
		return o.diag;
	msgs.push_back(o.code + words);
	return "";
}

std::string
extruder_arg(const option_text &o, const std::string &arg, std::vector<std::string> &msgs)
{
	for (auto [word, msg] :
	     {std::pair{"on", "M101"}, std::pair{"reverse", "M102"}, std::pair{"off", "M103"}})
		if (same_word(arg, word)) {
			msgs.push_back(msg);
			return "";
		}
	return o.diag;
}

std::string
zero_arg(const option_text &o, const std::string &arg, std::vector<std::string> &msgs)
{
	bool x = false, y = false, z = false;
	for (char a : arg) {
		x |= a == 'x' || a == 'X';
		y |= a == 'y' || a == 'Y';
		z |= a == 'z' || a == 'Z';
	}
	if (!x && !y && !z)
		return o.diag;
	msgs.push_back(std::string("G1 ") + (x ? "X-999 " : "") + (y ? "Y-999 " : "") +
		       (z ? "Z-999" : ""));
	msgs.push_back(std::string("G92 ") + (x ? "X0 " : "") + (y ? "Y0 " : "") + (z ? "Z0" : ""));
	return "";
}

const option_row option_rows[] = {
	{'s', numeric_arg}, {'d', numeric_arg}, {'t', numeric_arg},  {'f', numeric_arg},
	{'p', coords_arg},  {'l', coords_arg},  {'e', extruder_arg}, {'z', zero_arg},
};

const option_row *
row_of(char c)
{
	for (const auto &o : option_rows)
		if (o.letter == c)
			return &o;
	return nullptr;
}

/* What option c makes of arg: its messages, or the diagnostic that ends the run. */
std::string
handle(char c, const std::string &arg, std::vector<std::string> &msgs)
{
	const option_row *o = row_of(c);
	const option_text *t = find_text(c);
	if (o == nullptr || t == nullptr) {
		ADD_FAILURE() << "the model has no option -" << c;
		return "(an option the model does not know)\n";
	}
	return o->read(*t, arg, msgs);
}

/*
 * The GNU reading: options in order wherever they stand, operands passed
 * over (with POSIXLY_CORRECT the first ends the options), "--" the end;
 * letters grouped in a word, the rest of the word or else the next word the
 * argument of a letter that takes one.
 */
want
model(const line &l, const std::string &name)
{
	auto help = [&](int status, const std::string &before) {
		return want{paragraph, before + help_err(name), status};
	};
	if (l.args.empty())
		return help(1, "");
	std::vector<std::string> msgs;
	for (size_t i = 0; i < l.args.size();) {
		const std::string &w = l.args[i];
		if (w == "--")
			break;
		if (w.size() < 2 || w[0] != '-') {
			if (l.posix)
				break;
			i++;
			continue;
		}
		size_t next = i + 1;
		for (size_t j = 1; j < w.size(); j++) {
			char c = w[j];
			size_t at = c == ':' ? std::string::npos : letters.find(c);
			if (at == std::string::npos)
				return help(1, parser_says(name, std::string(1, c)));
			if (letters[at + 1] != ':') {
				if (c == 'h')
					return help(0, "");
				msgs.push_back(plain_message(c));
				continue;
			}
			std::string arg;
			if (j + 1 < w.size()) {
				arg = w.substr(j + 1);
			} else if (i + 1 < l.args.size()) {
				arg = l.args[i + 1];
				next = i + 2;
			} else {
				return help(1, parser_says(name, std::string(1, c), true));
			}
			std::string diag = handle(c, arg, msgs);
			if (!diag.empty())
				return {"", diag, 1};
			break;
		}
		i = next;
	}
	return {gc(msgs), "", 0};
}

/* Words that are arguments, operands or look like options. */
const char *const pool[] = {
	"5",     "1.5",  ".",        "",      "007",   "1.2.3", "-5", "1e3", "10:20:",
	"_:1:2", "1,,2", "::",       ":",     "1:2",   "a:b:c", "on", "OFF", "Reverse",
	"of",    "xy",   "Z",        "q",     "-i",    "-x",    "--", "-",   "-s",
	"-h",    "foo",  "\xc3\xa9", "x\xff", "G1 X1", "1:2:3", "-:", "-m-",
};

/*
 * The ASCII letters in their order: those of letters that take no argument
 * (h aside), those that take one, and those that are no option.
 */
struct kinds {
	std::string plain, with_arg, other;
};

kinds
letter_kinds()
{
	kinds k;
	for (char c = 'A'; c <= 'z'; c++) {
		if (!isalpha(static_cast<unsigned char>(c)) || c == 'h')
			continue;
		size_t at = letters.find(c);
		(at == std::string::npos  ? k.other
		 : letters[at + 1] == ':' ? k.with_arg
					  : k.plain) += c;
	}
	return k;
}

std::string
draw_word(std::mt19937 &g, bool windows)
{
	auto pick = [&](size_t n) { return static_cast<size_t>(g() % n); };
	for (;;) {
		std::string w = pool[pick(sizeof pool / sizeof pool[0])];
		/* Windows' words come through UTF-16: only whole UTF-8 survives. */
		if (!windows || w.find('\xff') == std::string::npos)
			return w;
	}
}

/*
 * One letter of a kind for one draw r: the letter whose mix with r is the
 * highest.  A letter that joins the kind takes only the draws where it is
 * highest and leaves every other draw its letter, so that an option added
 * changes only the lines that name it.
 */
char
pick_letter(const std::string &of, uint32_t r)
{
	char best = 0;
	uint64_t top = 0;
	for (char c : of) {
		uint64_t h =
			(uint64_t{r} << 8 | static_cast<unsigned char>(c)) * 0x9e3779b97f4a7c15u;
		h ^= h >> 31;
		h *= 0xbf58476d1ce4e5b9u;
		h ^= h >> 29;
		if (best == 0 || h > top) {
			best = c;
			top = h;
		}
	}
	return best;
}

std::string
draw_group(std::mt19937 &g, bool windows, const kinds &k, bool &wants_arg)
{
	/* Bytes that no option can be, and in the empty place a letter that is
	 * none yet; Windows takes the first seven. */
	static const char *const unknown[] = {"-", "?",        ":",    "+",   ";",
					      "",  "\xc3\xa9", "\x80", "\xff"};
	auto pick = [&](size_t n) { return static_cast<size_t>(g() % n); };
	std::string w = "-";
	wants_arg = false;
	for (size_t n = 1 + pick(4); n > 0; n--) {
		unsigned kind = static_cast<unsigned>(pick(40));
		if (kind == 0) {
			w += 'h';
		} else if (kind < 4) {
			size_t u = pick(windows ? 7 : 9);
			w += u == 5 ? std::string(1, pick_letter(k.other, g())) : unknown[u];
		} else if (kind < 26) {
			w += pick_letter(k.plain, g());
		} else {
			w += pick_letter(k.with_arg, g());
			if (pick(2) == 0)
				w += draw_word(g, windows); /* attached, perhaps empty */
			else
				wants_arg = true;
			break;
		}
	}
	return w;
}

line
draw(uint64_t seed, bool windows, const kinds &k)
{
	std::mt19937 g(static_cast<std::mt19937::result_type>(seed));
	auto pick = [&](size_t n) { return static_cast<size_t>(g() % n); };
	line l;
	l.posix = pick(4) == 0;
	if (argv0_handed()) {
		size_t n = pick(40);
		if (n == 0)
			l.argv0 = std::string(5000, 'n'); /* past the tool's 4 KiB block */
		else if (n == 1)
			l.argv0 = "/" + std::string(70000, 'n'); /* past a pipe's 64 KiB */
		else if (n == 2)
			l.argv0 = "p";
	}
	/* A non-blocking pipe is a POSIX one. */
	if (!windows && pick(8) == 0) {
		static const size_t rooms[] = {0, 1, 20, 100, 4095, 4096, 60000};
		l.err_full = true;
		l.err_room = rooms[pick(7)];
	}
	size_t words = pick(50) == 0 ? 0 : 1 + pick(7);
	bool wants_arg = false;
	while (l.args.size() < words) {
		size_t kind = pick(10);
		if (wants_arg && kind < 8) {
			l.args.push_back(draw_word(g, windows));
			wants_arg = false;
		} else if (kind < 6) {
			l.args.push_back(draw_group(g, windows, k, wants_arg));
		} else {
			wants_arg = false;
			static const char *const alone[] = {"-", "--", "foo", ""};
			l.args.push_back(kind < 9 ? alone[pick(4)] : draw_word(g, windows));
		}
	}
	return l;
}

std::string
shown(const line &l)
{
	std::string s = l.posix ? "POSIXLY_CORRECT=1 " : "";
	if (!l.argv0.empty())
		s += "argv[0] of " + std::to_string(l.argv0.size()) + " bytes ";
	if (l.err_full)
		s += "standard error full but " + std::to_string(l.err_room) + " bytes ";
	s += "pelmark";
	for (const auto &a : l.args) {
		s += " '";
		for (unsigned char c : a) {
			char hex[8];
			snprintf(hex, sizeof hex, "\\x%02x", c);
			s += c >= 0x20 && c < 0x7f && c != '\'' && c != '\\' ? std::string(1, c)
									     : hex;
		}
		s += "'";
	}
	return s;
}

uint64_t
setting(const char *name, uint64_t fallback)
{
	const char *v = getenv(name);
	return v != nullptr && *v != '\0' ? strtoull(v, nullptr, 10) : fallback;
}

// The model knows every option the help names: what each without an
// argument writes, and what each with one makes of it.  One it does not
// know fails here, named.
TEST(Model, KnowsTheHelpsOptions)
{
	for (const auto &o : help_options()) {
		if (o.letter == 'h')
			continue;
		SCOPED_TRACE(std::string("-") + o.letter);
		if (o.arg.empty()) {
			EXPECT_NE(plain_message(o.letter), "");
			continue;
		}
		const option_row *r = row_of(o.letter);
		const option_text *t = find_text(o.letter);
		ASSERT_NE(r, nullptr) << "the model has no option -" << o.letter;
		ASSERT_NE(t, nullptr) << "tests/texts.h has no row of -" << o.letter;
		/* A row half filled: no reading, or a reading whose message
		 * starts with nothing (HelpTable.TextsForEveryOption holds the
		 * diagnostic). */
		ASSERT_NE(r->read, nullptr) << "-" << o.letter << " has no reading";
		EXPECT_TRUE(*t->code != '\0' || (r->read != numeric_arg && r->read != coords_arg))
			<< "-" << o.letter << "'s message starts with nothing";
	}
	/* And a row for no option the help names. */
	for (const auto &r : option_rows)
		EXPECT_NE(help_optstring().find(std::string(1, r.letter) + ":"), std::string::npos)
			<< "the model's -" << r.letter << " takes no argument in the help";
}

// A seed's line stays the same line when an option is added, unless it
// names the new letter, before or after: a failure reported with its seed
// is found again.
// Each letter that is no option is made one, with and without an
// argument, in turn.
TEST(Model, LinesKeepTheirDrawWhenAnOptionIsAdded)
{
	const kinds now = letter_kinds();
	for (char c : now.other)
		for (bool with_arg : {false, true}) {
			kinds then = now;
			then.other.erase(then.other.find(c), 1);
			(with_arg ? then.with_arg : then.plain) += c;
			for (uint64_t seed = 1; seed <= 300; seed++) {
				line a = draw(seed, false, now), b = draw(seed, false, then);
				if (a.args == b.args)
					continue;
				bool names = false;
				for (const line *l : {&a, &b})
					for (const auto &w : l->args)
						names |= w.size() > 1 && w[0] == '-' &&
							 w.find(c) != std::string::npos;
				EXPECT_TRUE(names) << "-" << c << (with_arg ? " with" : " without")
						   << " an argument changes line " << seed << ": "
						   << shown(a) << " to " << shown(b);
			}
		}
}

/* The lines run in this many parts, which ctest runs side by side. */
const unsigned parts = 8;

class Model : public testing::TestWithParam<unsigned>
{
};

/* The failures reported so far in the running test. */
int
failed_parts()
{
	const testing::TestResult *t =
		testing::UnitTest::GetInstance()->current_test_info()->result();
	int n = 0;
	for (int k = 0; k < t->total_part_count(); k++)
		n += t->GetTestPartResult(k).failed();
	return n;
}

TEST_P(Model, EveryLineAsModelled)
{
	const uint64_t lines = setting("PELMARK_MODEL_LINES", 1000);
	const uint64_t seed = setting("PELMARK_MODEL_SEED", 20270102);
	const kinds k = letter_kinds();
	unsigned failures = 0;
	for (uint64_t i = GetParam(); i < lines && failures < 5; i += parts) {
		line l = draw(seed + i, on_windows(), k);
		run_opts o;
		o.posixly_correct = l.posix;
		o.err_full = l.err_full;
		o.err_room = l.err_room;
		if (!l.argv0.empty())
			o.argv0 = l.argv0.c_str();
		const std::string name = l.argv0.empty() ? tool_name() : l.argv0;
		want w = model(l, name);
		outcome r = run(l.args, o);
		/* The C library's parser is held to the line with its standard
		 * error as it is: its own stream would cut the line.  Whichever
		 * comparison fails names the line's seed, within the cap. */
		const std::string where =
			"PELMARK_MODEL_SEED=" + std::to_string(seed + i) + ": " + shown(l);
		o.err_full = false;
		const int before = failed_parts();
		{
			SCOPED_TRACE(where);
			expect_libc_line(l.args, o, r, name);
		}
		const bool as_modelled = r.status == w.status && r.out == w.out && r.err == w.err;
		if (as_modelled && failed_parts() == before)
			continue;
		failures++;
		if (as_modelled)
			continue;
		ADD_FAILURE() << where << "\n  status " << r.status << ", want " << w.status
			      << "\n  out:  " << testing::PrintToString(r.out.substr(0, 300))
			      << "\n  want: " << testing::PrintToString(w.out.substr(0, 300))
			      << "\n  err:  " << testing::PrintToString(r.err.substr(0, 300))
			      << "\n  want: " << testing::PrintToString(w.err.substr(0, 300));
	}
}

INSTANTIATE_TEST_SUITE_P(Lines, Model, testing::Range(0u, parts));

} // namespace
