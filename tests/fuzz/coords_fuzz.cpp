/* SPDX-License-Identifier: MIT */
// decodeCoords on any text, checked against what a coordinate text is.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pelmark.h"

namespace
{

bool
number(const std::string &f)
{
	size_t stops = 0;
	for (char c : f) {
		if (c == '.')
			stops++;
		else if (c < '0' || c > '9')
			return false;
	}
	return stops <= 1;
}

std::vector<std::string>
split(const std::string &s, char sep)
{
	std::vector<std::string> v(1);
	for (char c : s) {
		if (c == sep)
			v.emplace_back();
		else
			v.back() += c;
	}
	return v;
}

// The words a well-formed text must give, or false for one to be refused.
bool
expected(const std::string &s, std::string &words)
{
	size_t colons = 0, commas = 0;
	for (char c : s) {
		colons += c == ':';
		commas += c == ',';
	}
	char sep = colons == 2 ? ':' : commas == 2 ? ',' : 0;
	if (sep == 0)
		return false;
	std::vector<std::string> f = split(s, sep);
	words.clear();
	for (int i = 0; i < 3; i++) {
		if (f[i].empty() || f[i] == "_")
			continue;
		if (!number(f[i]))
			return false;
		words += "XYZ"[i] + f[i] + " ";
	}
	return true;
}

// Words: an axis letter in X, Y, Z order, a number, one blank.
bool
well_shaped(const std::string &r)
{
	char last = 0;
	size_t i = 0;
	while (i < r.size()) {
		char axis = r[i++];
		if ((axis != 'X' && axis != 'Y' && axis != 'Z') || axis <= last)
			return false;
		last = axis;
		size_t end = r.find(' ', i);
		if (end == std::string::npos || !number(r.substr(i, end - i)))
			return false;
		i = end + 1;
	}
	return true;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::string s(reinterpret_cast<const char *>(data), size);
	s.resize(strlen(s.c_str()));
	std::vector<char> text(s.begin(), s.end());
	text.push_back('\0');

	char *got = decodeCoords(text.data());
	std::string want;
	bool ok = expected(s, want);
	if (std::string(text.data()) != s)
		abort(); /* the input was changed */
	if ((got != nullptr) != ok)
		abort();
	if (got != nullptr) {
		std::string r = got;
		if (r.size() > s.size() + 4 || !well_shaped(r) || r != want)
			abort();
	}
	free(got);
	return 0;
}
