/* SPDX-License-Identifier: MIT */
// isnum on any bytes: 1 exactly for digits with at most one full stop.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pelmark.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::string s(reinterpret_cast<const char *>(data), size);
	s.resize(strlen(s.c_str()));
	size_t stops = 0;
	bool only = true;
	for (char c : s) {
		stops += c == '.';
		only = only && ((c >= '0' && c <= '9') || c == '.');
	}
	int want = only && stops <= 1;
	std::string before = s;
	if (isnum(s.c_str()) != want || s != before)
		abort();
	return 0;
}
