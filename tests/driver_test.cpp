/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int pelmark_main(int argc, char *argv[]);

namespace
{

#ifdef _WIN32
const char null_device[] = "NUL";
#else
const char null_device[] = "/dev/null";
#endif

// An exec with no argument vector at all still gets a name in the synopsis.
TEST(DriverDeathTest, EmptyArgumentVector)
{
#ifdef _WIN32
	GTEST_SKIP() << "Windows hands the tool the words of the process's command line";
#endif
	char *argv[] = {nullptr};
	EXPECT_EXIT(
		{
			if (freopen(null_device, "w", stdout) == nullptr)
				abort();
			exit(pelmark_main(0, argv));
		},
		testing::ExitedWithCode(1),
		testing::ContainsRegex(
			"^pelmark \\[h\\?imarspldetfz\\]\\*\n\t-s speed\tSet movement speed\\.\n"));
}

} // namespace
