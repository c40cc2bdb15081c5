#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int pelmark_main(int argc, char *argv[]);

namespace
{

// An exec with no argument vector at all still gets a name in the synopsis.
TEST(DriverDeathTest, EmptyArgumentVector)
{
	char *argv[] = {nullptr};
	EXPECT_EXIT(
		(freopen("/dev/null", "w", stdout), pelmark_main(0, argv)),
		testing::ExitedWithCode(1),
		testing::ContainsRegex(
			"^pelmark \\[h\\?imarspldetfz\\]\\*\n\t-s speed\tSet movement speed\\.\n"));
}

} // namespace
