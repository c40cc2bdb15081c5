/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keep.h"

namespace
{

// Collects the text pointers themselves, so comparing two results compares addresses, not
// characters. A null head gives an empty vector.
std::vector<const char *>
walk(const gcode_node *head)
{
	std::vector<const char *> v;
	for (; head != nullptr; head = head->next)
		v.push_back(head->text);
	return v;
}

TEST(List, StartsWithTwoMessages)
{
	gcode_node *head = new_list("G21");
	gcode_node *tail = head;
	EXPECT_EQ(head->next, nullptr);
	gcode_append(&tail, "G90");
	EXPECT_EQ(head->next, tail);
	EXPECT_STREQ(tail->text, "G90");
	EXPECT_EQ(tail->next, nullptr);
	// Copied into strings so that the comparison is by content; as bare pointers, equal texts at
	// different addresses would differ.
	std::vector<std::string> texts;
	for (const char *t : walk(head))
		texts.emplace_back(t);
	EXPECT_EQ(texts, (std::vector<std::string>{"G21", "G90"}));
}

// A fixed text is linked, not copied: two nodes share it.
TEST(List, SharesFixedTexts)
{
	static const char g21[] = "G21", x[] = "X";
	gcode_node *head = new_list(g21);
	gcode_node *tail = head;
	gcode_append(&tail, x);
	gcode_append(&tail, g21);
	EXPECT_EQ(walk(head), (std::vector<const char *>{g21, x, g21}));
}

TEST(List, KeepsOrderAndTail)
{
	// Each node keeps the pointer it is given, so every message needs a buffer of its own that
	// outlives the test; one reused buffer would make all thousand nodes read "999".
	static char texts[1000][8];
	gcode_node *head = new_list("first");
	gcode_node *tail = head;
	std::vector<const char *> want{head->text};
	for (int i = 0; i < 1000; i++) {
		snprintf(texts[i], sizeof texts[i], "%d", i);
		gcode_append(&tail, texts[i]);
		want.push_back(texts[i]);
	}
	EXPECT_EQ(walk(head), want);
	const gcode_node *last = head;
	while (last->next != nullptr)
		last = last->next;
	EXPECT_EQ(last, tail);
}

TEST(ListDeathTest, AppendNeedsTheTail)
{
	gcode_node *head = new_list("G21");
	gcode_node *tail = head;
	gcode_append(&tail, "G90");
	// The head already has G90 behind it, so passing it as the tail must trip the assertion
	// instead of cutting G90 off the list.
	gcode_node *not_tail = head;
	EXPECT_DEATH(gcode_append(&not_tail, "G20"), "\\(\\*tail\\)->next == NULL");
}

} // namespace
