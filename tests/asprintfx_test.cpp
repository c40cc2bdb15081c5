/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "asprintfx.h"

namespace
{

TEST(Asprintfx, EmptyText)
{
	char *s = asprintfx("%s", "");
	ASSERT_NE(s, nullptr);
	EXPECT_STREQ(s, "");
	free(s);
}

TEST(Asprintfx, KeepsTrailingBlank)
{
	char *s = asprintfx("G1 %s%s%s", "X-999 ", "", "");
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(std::string(s), "G1 X-999 ");
	free(s);
}

TEST(Asprintfx, LongTextWhole)
{
	std::string big(100000, 'x');
	big[4095] = 'y';
	char *s = asprintfx("M104 S%s!", big.c_str());
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(std::string(s), "M104 S" + big + "!");
	free(s);
}

// The second pass must read the arguments again from the first.
TEST(Asprintfx, SeveralConversions)
{
	char *s = asprintfx("G92 %s%s%s", "X0 ", "Y0 ", "Z0");
	ASSERT_NE(s, nullptr);
	EXPECT_STREQ(s, "G92 X0 Y0 Z0");
	free(s);
	s = asprintfx("%d-%s-%c", 42, "mid", 'z');
	ASSERT_NE(s, nullptr);
	EXPECT_STREQ(s, "42-mid-z");
	free(s);
}

TEST(AsprintfxDeathTest, NullFormat)
{
	// Through a pointer, so that the compiler's format check lets it by.
	char *(*volatile fn)(const char *, ...) = asprintfx;
#ifdef _WIN32
	/* The runtime words its report the other way round. */
	const char *report = "fmt != NULL.*common/asprintfx";
#else
	const char *report = "common/asprintfx.*fmt != NULL";
#endif
	EXPECT_DEATH(free(fn(nullptr)), report);
}

} // namespace
