#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pelmark.h"

namespace
{

// Every option of the parser has one row, and a row names an argument
// exactly when the parser expects one.
TEST(HelpTable, MatchesTheOptions)
{
	const std::string opts = "himars:p:l:d:e:t:f:z:";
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
	EXPECT_EQ(order, "spldimaretfzh");
	EXPECT_EQ(r->arg, nullptr);
	EXPECT_EQ(r->desc, nullptr);
}

TEST(HelpDeathTest, UsageIsOneLineOnStandardError)
{
	EXPECT_EXIT((usage("some/dir/pm.x"), exit(3)), testing::ExitedWithCode(3),
		    testing::Eq("some/dir/pm.x [h?imarspldetfz]*\n"));
}

} // namespace
