/* SPDX-License-Identifier: MIT */
// The tool's main, handed the narrow words that Windows's C runtime makes
// of the process's command line under an ANSI code page such as 1252: the
// line goes through best-fit mapping, in which a full-width form becomes
// its ASCII look-alike, and is then split by the runtime's rules.  Wine
// builds the narrow words one by one instead, so it never shows this.
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

int pelmark_main(int argc, char *argv[]);

namespace
{

std::string
best_fit(const wchar_t *w)
{
	std::string s;
	for (; *w != L'\0'; w++) {
		if (*w < 0x80)
			s += static_cast<char>(*w);
		else if (*w >= 0xFF01 && *w <= 0xFF5E)
			s += static_cast<char>(*w - 0xFF01 + 0x21);
		else
			s += '?';
	}
	return s;
}

// The program name ends at the first blank outside quotes and keeps its
// backslashes; every other word follows the backslash and quote rules.
std::vector<std::string>
split(const std::string &line)
{
	std::vector<std::string> words;
	size_t i = 0;
	std::string w;
	bool quoted = false;
	for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); i++)
		if (line[i] == '"')
			quoted = !quoted;
		else
			w += line[i];
	words.push_back(w);
	for (;;) {
		while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
			i++;
		if (i == line.size())
			return words;
		w.clear();
		quoted = false;
		for (; i < line.size(); i++) {
			if (!quoted && (line[i] == ' ' || line[i] == '\t'))
				break;
			if (line[i] == '\\') {
				size_t n = 0;
				for (; i < line.size() && line[i] == '\\'; i++)
					n++;
				if (i == line.size() || line[i] != '"') {
					w.append(n, '\\');
					i--;
					continue;
				}
				w.append(n / 2, '\\');
				if (n % 2 == 1) {
					w += '"';
					continue;
				}
			}
			if (line[i] == '"') {
				if (quoted && i + 1 < line.size() && line[i + 1] == '"')
					w += line[++i];
				else
					quoted = !quoted;
				continue;
			}
			w += line[i];
		}
		words.push_back(w);
	}
}

} // namespace

int
main()
{
	static std::vector<std::string> words = split(best_fit(GetCommandLineW()));
	static std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);
	/* As the runtime would have them: the process's own words. */
	__argv = argv.data();
	__argc = static_cast<int>(words.size());
	return pelmark_main(__argc, __argv);
}
