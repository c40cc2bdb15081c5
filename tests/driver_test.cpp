/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "help_text.h"

int pelmark_main(int argc, char *argv[]);

namespace
{

#ifdef _WIN32
const char null_device[] = "NUL";
#else
const char null_device[] = "/dev/null";
#endif

// An exec with no argument vector at all, or one whose first word is
// missing, still gets a name in the synopsis; and the tool run again in
// the same process says it again.
TEST(DriverDeathTest, EmptyArgumentVector)
{
#ifdef _WIN32
	GTEST_SKIP() << "Windows hands the tool the words of the process's command line";
#endif
	char *none[] = {nullptr};
	char *no_name[] = {nullptr, nullptr};
	/* A leak checker may speak after it, of the first run's list, which the
	 * second run of the same process no longer holds. */
	std::string help;
	for (char c : std::string("pelmark") + help_synopsis + help_rows) {
		if (strchr("\\^$.|?*+()[]{}", c) != nullptr)
			help += '\\';
		help += c;
	}
	EXPECT_EXIT(
		{
			if (freopen(null_device, "w", stdout) == nullptr)
				abort();
			int first = pelmark_main(0, none);
			exit(first == 1 ? pelmark_main(1, no_name) : 0);
		},
		testing::ExitedWithCode(1),
		testing::MatchesRegex(help + help + "(\n=+\n(.|\n)*)?"));
}

} // namespace
