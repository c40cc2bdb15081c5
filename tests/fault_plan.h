/* SPDX-License-Identifier: MIT */
#ifndef FAULT_PLAN_H
#define FAULT_PLAN_H
// How the fault shims of the tests read their faults from the environment,
// the same on every system.
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

/* A count of faults to come, or a deadline set by the first of them. */
struct budget {
	unsigned long count = ~0ul; /* ~0: no end */
	long ms = -1;               /* -1: counted, not timed */
	double start = -1;          /* when the first timed fault came */
	bool spread = false;        /* each fault is followed by a call that goes through */
	bool passed = true;         /* the call before went through */

	static double now_ms()
	{
		using namespace std::chrono;
		return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
	}

	void parse(const char *s)
	{
		if (s == nullptr || *s != ':')
			return;
		if (strncmp(s, ":once", 5) == 0) {
			count = 1;
			return;
		}
		char *end;
		unsigned long n = strtoul(s + 1, &end, 10);
		if (strcmp(end, "ms") == 0)
			ms = static_cast<long>(n);
		else
			count = n;
		spread = strcmp(end, ":spread") == 0;
	}

	/* Whether this call is one of the faults, and uses it up. */
	bool take()
	{
		if (spread && !passed) {
			passed = true;
			return false;
		}
		passed = false;
		if (ms >= 0) {
			if (start < 0)
				start = now_ms();
			return now_ms() - start < static_cast<double>(ms);
		}
		if (count == 0)
			return false;
		if (count != ~0ul)
			count--;
		return true;
	}
};

/* PELMARK_WRITE_FAIL's AT:ERRNO[:N|:once|:MSms|:N:spread]; ERRNO is EIO
 * when left out. */
inline void
parse_write_fault(const char *s, unsigned long &at, int &err, budget &b)
{
	char *end;
	at = strtoul(s, &end, 10);
	err = *end == ':' ? static_cast<int>(strtol(end + 1, &end, 10)) : EIO;
	b.parse(end);
}

#endif
