/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "keep.h"
#include "texts.h"

namespace
{

// nullptr stands for a refused text.
struct decode_case {
	const char *text;
	// Each axis word the decoder writes ends in a space, the last one too, so a text that names no
	// axis wants "" and not nullptr.
	const char *want;
};

// An accepted text has exactly two separators, both ':' or both ','. A field that is empty or a
// lone '_' leaves its axis out: "12.5,,0.25" has nothing between the commas, so Y is missing from
// "X12.5 Z0.25 ".
TEST(DecodeCoords, Cases)
{
	const decode_case cases[] = {
		{"1:2:3", "X1 Y2 Z3 "},
		{"1,2,3", "X1 Y2 Z3 "},
		{"10:20:", "X10 Y20 "},
		{":5:", "Y5 "},
		{"1::", "X1 "},
		{"::3", "Z3 "},
		{"12.5,,0.25", "X12.5 Z0.25 "},
		{"_:1:2", "Y1 Z2 "},
		{"007:0:.", "X007 Y0 Z. "},
		{"1:_:_", "X1 "},
		{"::", ""},
		{",,", ""},
		{":_:", ""},
		{"_:_:_", ""},
		{"_,_,_", ""},
		{"1:2", nullptr},
		{"1", nullptr},
		{":", nullptr},
		{"", nullptr},
		{"1:2:3:4", nullptr},
		{"1,2,3,4", nullptr},
		{"1,2:3:4", nullptr},
		{"1:2,3:4", nullptr},
		{"1,2,3:4:5", nullptr},
		{"1,5:2,5:3", nullptr},
		{"-1:0:0", nullptr},
		{"1..5:2:3", nullptr},
		{"__:1:2", nullptr},
		{"_5:1:2", nullptr},
		{"a:b:c", nullptr},
		{"1: 2:3", nullptr},
		{"1:2:3\xe9", nullptr},
		{"1,2,:", nullptr},
		{"1:2:,", nullptr},
	};
	for (const auto &c : cases) {
		/* A writable copy, so that a decoder that wrote into its text would show. */
		std::string text = c.text;
		char *got = decodeCoords(text.data());
		EXPECT_EQ(text, c.text);
		if (c.want == nullptr) {
			// The message is built only when the check fails, and got is then not null, so it can
			// be streamed.
			EXPECT_EQ(got, nullptr) << '"' << c.text << "\" gave \"" << got << '"';
		} else {
			ASSERT_NE(got, nullptr) << '"' << c.text << '"';
			EXPECT_STREQ(got, c.want) << '"' << c.text << '"';
		}
		// The caller owns the result. For a refused text this is free(nullptr), which does
		// nothing.
		free(got);
	}
}

// Three long fields come back whole, four characters longer than the text.
TEST(DecodeCoords, LongFields)
{
	std::string f(50000, '7');
	std::string text = f + ":" + f + "." + f + ":" + f;
	char *got = decodeCoords(text.c_str());
	ASSERT_NE(got, nullptr);
	EXPECT_EQ(std::string(got), "X" + f + " Y" + f + "." + f + " Z" + f + " ");
	// The decoder adds three letters and three spaces and drops two separators: 200003 characters
	// become 200007.
	EXPECT_EQ(strlen(got), text.size() + 4);
	free(got);
}

using handler = void (*)(const char *, gcode_node **);

// Each call moves tail to the node it added while head stays put, so the second move must be
// head->next->next.
TEST(Motion, AppendsOneMove)
{
	gcode_node *head = new_list("G21");
	gcode_node *tail = head;
	rapid("10:20:", &tail);
	linear("_,,4", &tail);
	ASSERT_NE(head->next, nullptr);
	EXPECT_STREQ(head->next->text, "G0 X10 Y20 ");
	EXPECT_STREQ(tail->text, "G1 Z4 ");
	EXPECT_EQ(head->next->next, tail);
}

TEST(MotionDeathTest, Diagnostics)
{
	const struct {
		handler fn;
		const char *arg;
		const char *msg;
	} cases[] = {
		{rapid, "1:2", bad_coords},
		{linear, "a:b:c", bad_coords},
		{rapid, "::", text_of('p').diag},
		{linear, "_,_,_", text_of('l').diag},
	};
	for (const auto &c : cases) {
		gcode_node *tail = new_list("G21");
		// The handler exits, so it runs in a child process; Eq demands that the message be all of
		// its standard error. "::" decodes to an empty string, not nullptr, and so gets the
		// option's own diagnostic instead of bad_coords.
		EXPECT_EXIT(c.fn(c.arg, &tail), testing::ExitedWithCode(1), testing::Eq(c.msg));
	}
}

} // namespace
