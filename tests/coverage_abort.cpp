/* SPDX-License-Identifier: MIT */
// In a coverage build, a child that a death test ends with abort() writes
// its counters first, so that the failing side of an assertion counts as
// taken: gcov writes them only at a normal exit.
#include <csignal>

extern "C" void __gcov_dump(void);

namespace
{
void
dump(int sig)
{
	__gcov_dump();
	signal(sig, SIG_DFL);
	raise(sig);
}

__attribute__((constructor)) void
catch_abort()
{
	signal(SIGABRT, dump);
}
} // namespace
