/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "help_text.h"
#include "texts.h"
#include "pelmark.h"

namespace
{

/*
 * A source file's path, whose bytes are UTF-8: Windows' C runtime would
 * read narrow bytes in the ANSI code page, which cannot name a folder such
 * as "work dir é", so there the file is opened by its wide name.
 */
std::filesystem::path
source_path(const char *utf8)
{
	return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t *>(utf8)));
}

// The tests' texts have a row for every option of the expected help but -h
// and for no other: a message for each, and a diagnostic for each option
// that takes an argument, which is a line.
TEST(HelpTable, TextsForEveryOption)
{
	for (const auto &o : help_options()) {
		if (o.letter == 'h')
			continue;
		const option_text *t = find_text(o.letter);
		if (t == nullptr) {
			ADD_FAILURE() << "tests/texts.h has no row of -" << o.letter;
			continue;
		}
		const std::string diag = t->diag;
		EXPECT_EQ(diag.empty(), o.arg.empty()) << "-" << o.letter << "'s diagnostic";
		EXPECT_TRUE(diag.empty() || diag.back() == '\n') << "-" << o.letter;
		EXPECT_TRUE(*t->code != '\0' || !o.arg.empty()) << "-" << o.letter << "'s message";
	}
	for (const auto &t : option_texts)
		EXPECT_NE(help_optstring().find(t.letter), std::string::npos)
			<< "tests/texts.h has -" << t.letter << ", which the help does not name";
}

// Every option that main gives the parser has one row, and a row names an
// argument exactly when the parser expects one.
TEST(HelpTable, MatchesTheOptions)
{
	const std::string opts = optstring;
	std::string order;
	const help_row *r = help_table;
	for (; r->letter != nullptr; r++) {
		ASSERT_EQ(strlen(r->letter), 1u);
		size_t at = opts.find(r->letter[0]);
		ASSERT_NE(at, std::string::npos) << r->letter;
		bool takes_arg = at + 1 < opts.size() && opts[at + 1] == ':';
		EXPECT_EQ(r->arg != nullptr, takes_arg) << r->letter;
		EXPECT_NE(r->desc, nullptr);
		order += r->letter;
	}
	/* In the order of the rows the help must print. */
	std::string rows;
	for (const char *p = help_rows; (p = strstr(p, "\t-")) != nullptr; p += 2)
		rows += p[2];
	EXPECT_EQ(order, rows);
	EXPECT_EQ(order.size(), opts.size() - std::count(opts.begin(), opts.end(), ':'));
	EXPECT_EQ(r->arg, nullptr);
	EXPECT_EQ(r->desc, nullptr);
}

TEST(HelpDeathTest, UsageIsOneLineOnStandardError)
{
	EXPECT_EXIT((usage("some/dir/pm.x"), exit(3)), testing::ExitedWithCode(3),
		    testing::Eq(std::string("some/dir/pm.x") + help_synopsis));
}

// The manual page lists every option of the help with the same argument
// name, in its option list and in its synopsis, so the two cannot drift.
TEST(HelpTable, ManualPageAgrees)
{
	std::ifstream in(source_path(PELMARK_MAN));
	ASSERT_TRUE(in) << PELMARK_MAN;
	std::set<std::string> lines;
	std::string synopsis;
	for (std::string l; std::getline(in, l);) {
		lines.insert(l);
		if (l.rfind(".Op Fl ", 0) == 0)
			synopsis += l.substr(7) + "\n";
	}
	for (const help_row *r = help_table; r->letter != nullptr; r++) {
		std::string arg = r->arg != nullptr ? r->arg : "";
		arg = arg.substr(0, arg.find('\t'));
		std::string item =
			std::string(".It Fl ") + r->letter + (arg.empty() ? "" : " Ar " + arg);
		EXPECT_EQ(lines.count(item), 1u) << item;
		if (!arg.empty())
			EXPECT_NE(synopsis.find(std::string(r->letter) + " Ar " + arg + "\n"),
				  std::string::npos)
				<< r->letter;
		else
			EXPECT_NE(synopsis.substr(0, synopsis.find('\n')).find(r->letter[0]),
				  std::string::npos)
				<< r->letter;
	}
}

// The manual's Arguments section says what each option with an argument
// takes: it names the option, and every word that the help names for it.
TEST(HelpTable, ManualArgumentsAgree)
{
	std::ifstream in(source_path(PELMARK_MAN));
	ASSERT_TRUE(in) << PELMARK_MAN;
	std::set<std::string> names;
	bool inside = false;
	for (std::string l; std::getline(in, l);) {
		if (l.rfind(".Ss ", 0) == 0)
			inside = l == ".Ss Arguments";
		else if (inside && (l.rfind(".Fl ", 0) == 0 || l.rfind(".Cm ", 0) == 0))
			names.insert(l.substr(0, l.find(' ', 4)));
	}
	ASSERT_FALSE(names.empty()) << "no Arguments section";
	for (const auto &o : help_options()) {
		if (o.arg.empty())
			continue;
		EXPECT_EQ(names.count(std::string(".Fl ") + o.letter), 1u) << "-" << o.letter;
		for (const auto &w : help_words(o))
			EXPECT_EQ(names.count(".Cm " + w), 1u) << "-" << o.letter << " " << w;
	}
}

// Each completion offers every option and reads the words as the parser
// does: the letters of the options that take an argument in one class, the
// others in the other, as in the regular expression that each file holds.
TEST(HelpTable, CompletionsAgree)
{
	std::string with, without;
	for (const help_row *r = help_table; r->letter != nullptr; r++)
		(r->arg != nullptr ? with : without) += r->letter;
	for (const char *file : {"pelmark.bash", "pelmark.zsh", "pelmark.fish"}) {
		SCOPED_TRACE(file);
		std::ifstream in(
			source_path((std::string(PELMARK_COMPLETIONS) + "/" + file).c_str()));
		ASSERT_TRUE(in);
		std::stringstream text;
		text << in.rdbuf();
		const std::string s = text.str();
		/* The two classes of the pattern that finds an option's argument,
		 * each holding the help's letters in any order. */
		std::smatch m;
		ASSERT_TRUE(std::regex_search(s, m,
					      std::regex(R"(\^-\[([^\]]*)\]\*\(\[([^\]]*)\]\)\$)")))
			<< "no pattern ^-[...]*([...])$";
		auto sorted = [](std::string x) {
			std::sort(x.begin(), x.end());
			return x;
		};
		EXPECT_EQ(sorted(m[1]), sorted(without)) << "the letters without an argument";
		EXPECT_EQ(sorted(m[2]), sorted(with)) << "the letters with one";
		for (const help_row *r = help_table; r->letter != nullptr; r++) {
			/* bash lists the options in a word list, zsh and fish pair each
			 * with its description. */
			const std::string f = file, l = r->letter;
			if (f == "pelmark.bash") {
				std::string list = s.substr(s.find("compgen -W '-"));
				list = list.substr(12, list.find('\'', 12) - 12) + " ";
				EXPECT_NE(list.find("-" + l + " "), std::string::npos) << l;
			} else {
				EXPECT_NE(s.find((f == "pelmark.zsh" ? "'-" : "'") + l + ":"),
					  std::string::npos)
					<< l;
			}
		}
	}
}

// The README's synopsis is the tool's; its table of options has a row for
// each, with the help's argument name, and its Arguments section says what
// each option with an argument takes.
TEST(HelpTable, ReadmeAgrees)
{
	std::ifstream in(source_path(PELMARK_README));
	ASSERT_TRUE(in) << PELMARK_README;
	std::string synopsis, section, arguments;
	std::set<std::string> lines;
	for (std::string l; std::getline(in, l);) {
		lines.insert(l.substr(0, l.find("` |") + 1));
		if (l.rfind("## ", 0) == 0)
			section = l;
		else if (section == "## Arguments")
			arguments += l + "\n";
		else if (section == "## Synopsis" && synopsis.empty() && !l.empty())
			synopsis = l + "\n";
	}
	EXPECT_EQ(synopsis, std::string("    pelmark") + help_synopsis);
	for (const auto &o : help_options()) {
		std::string arg; /* a Markdown table's cell escapes its bars */
		for (char c : o.arg)
			arg += c == '|' ? std::string("\\|") : std::string(1, c);
		std::string row =
			std::string("| `-") + o.letter + (arg.empty() ? "" : " " + arg) + "`";
		EXPECT_EQ(lines.count(row), 1u) << row;
		if (!o.arg.empty()) {
			EXPECT_NE(arguments.find(std::string("`-") + o.letter + "`"),
				  std::string::npos)
				<< "-" << o.letter << " in the Arguments section";
		}
	}
}

} // namespace
