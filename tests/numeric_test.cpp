/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <string>

#include "keep.h"
#include "texts.h"

namespace
{

TEST(Isnum, Cases)
{
	// A number here is digits with at most one stop, so "" and "." pass. "/" and "\x3a" are the
	// bytes on either side of '0' to '9' and catch a range check that is off by one.
	struct {
		const char *text;
		int want;
	} cases[] = {
		{"", 1},      {".", 1},     {"0", 1},
		{"1200", 1},  {"007", 1},   {"2.5", 1},
		{".5", 1},    {"5.", 1},    {"0123456789.0123456789", 1},
		{"..", 0},    {"1.2.3", 0}, {"1..", 0},
		{"-5", 0},    {"+5", 0},    {"1e3", 0},
		{"1,5", 0},   {" 5", 0},    {"5 ", 0},
		{"_", 0},     {":", 0},     {"\xb2", 0},
		{"5\xff", 0}, {"/", 0},     {"\x3a", 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(isnum(c.text), c.want) << '"' << c.text << '"';
}

TEST(Isnum, NoLengthLimit)
{
	std::string s(1 << 20, '9');
	EXPECT_EQ(isnum(s.c_str()), 1);
	s[s.size() / 2] = '.';
	EXPECT_EQ(isnum(s.c_str()), 1);
	// With the stop already at the middle this makes two, so the text is refused however far apart
	// they stand.
	s[s.size() / 4] = '.';
	EXPECT_EQ(isnum(s.c_str()), 0);
}

using handler = void (*)(const char *, gcode_node **);

// msg is the appended text in one test and the whole diagnostic in the other.
struct handler_case {
	handler fn;
	const char *arg;
	const char *msg;
};

// Each handler appends exactly one message behind the tail.
TEST(Numeric, AppendsOneMessage)
{
	const handler_case cases[] = {
		{speed, "1200", "G1 F1200"},
		{dwell, "2", "G4 P2"},
		{temperature, "007", "M104 S007"},
		{flowrate, "", "M108 S"},
	};
	for (const auto &c : cases) {
		gcode_node *head = new_list("G21");
		gcode_node *tail = head;
		c.fn(c.arg, &tail);
		ASSERT_NE(head->next, nullptr);
		// Together with the null next below, this shows that one node was added and that the
		// handler moved tail to it.
		EXPECT_EQ(head->next, tail);
		EXPECT_STREQ(tail->text, c.msg);
		EXPECT_EQ(tail->next, nullptr);
	}
}

TEST(NumericDeathTest, Diagnostics)
{
	const handler_case cases[] = {
		{speed, "fast", text_of('s').diag},
		{dwell, "1.2.3", text_of('d').diag},
		{temperature, "-5", text_of('t').diag},
		{flowrate, "1e3", text_of('f').diag},
	};
	for (const auto &c : cases) {
		gcode_node *tail = new_list("G21");
		// The handler exits, so it runs in a child process. Eq compares all of standard error,
		// where a bare string would be matched as a pattern.
		EXPECT_EXIT(c.fn(c.arg, &tail), testing::ExitedWithCode(1), testing::Eq(c.msg));
	}
}

} // namespace
