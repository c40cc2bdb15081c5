/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keep.h"
#include "texts.h"

namespace
{

// Copies the texts of the nodes behind head, in list order, so that a test can compare them all at
// once. The first node, "G21" in these tests, is left out; head must not be null.
std::vector<std::string>
after_head(const gcode_node *head)
{
	std::vector<std::string> v;
	for (head = head->next; head != nullptr; head = head->next)
		v.emplace_back(head->text);
	return v;
}

TEST(Extrude, WordsInAnyCase)
{
	gcode_node *head = new_list("G21");
	gcode_node *tail = head;
	for (const char *w :
	     {"on", "ON", "On", "reverse", "REVERSE", "Reverse", "off", "OFF", "oFf"})
		extrude(w, &tail);
	EXPECT_EQ(after_head(head),
		  (std::vector<std::string>{"M101", "M101", "M101", "M102", "M102", "M102", "M103",
					    "M103", "M103"}));
}

// Repeated -e options link the same fixed text.
TEST(Extrude, SharesText)
{
	gcode_node *head = new_list("G21");
	gcode_node *tail = head;
	extrude("on", &tail);
	extrude("ON", &tail);
	// EXPECT_EQ on two C strings compares their addresses, so equal text in separate copies would
	// fail here.
	EXPECT_EQ(head->next->text, tail->text);
}

// An argument gives two nodes, a G1 move and then a G92. Axes come out in the order X, Y, Z
// whatever the order given, repeats count once and other characters are passed over: "zzyx" gives
// "G1 X-999 Y-999 Z-999". X and Y bring a trailing space, Z does not.
TEST(Zero, EveryOutcome)
{
	const struct {
		const char *arg;
		const char *g1;
		const char *g92;
	} cases[] = {
		{"x", "G1 X-999 ", "G92 X0 "},
		{"Y", "G1 Y-999 ", "G92 Y0 "},
		{"z", "G1 Z-999", "G92 Z0"},
		{"yx", "G1 X-999 Y-999 ", "G92 X0 Y0 "},
		{"Zx", "G1 X-999 Z-999", "G92 X0 Z0"},
		{"zy", "G1 Y-999 Z-999", "G92 Y0 Z0"},
		{"x,y,z", "G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0"},
		{"zzyx", "G1 X-999 Y-999 Z-999", "G92 X0 Y0 Z0"},
		{"x-axis", "G1 X-999 ", "G92 X0 "},
	};
	for (const auto &c : cases) {
		gcode_node *head = new_list("G21");
		gcode_node *tail = head;
		zero(c.arg, &tail);
		EXPECT_EQ(after_head(head), (std::vector<std::string>{c.g1, c.g92})) << c.arg;
	}
}

TEST(ExtruderDeathTest, Diagnostics)
{
	const struct {
		void (*fn)(const char *, gcode_node **);
		// A prefix, a longer word, a leading space and an empty argument are all refused: the
		// whole word must match.
		const char *arg;
	} extr[] = {{extrude, "o"}, {extrude, "onn"}, {extrude, " on"}, {extrude, ""}};
	for (const auto &c : extr) {
		gcode_node *tail = new_list("G21");
		EXPECT_EXIT(c.fn(c.arg, &tail), testing::ExitedWithCode(1),
			    testing::Eq(text_of('e').diag));
	}
	// None of these names an axis, which is what zero refuses.
	for (const char *arg : {"abc", "123", ""}) {
		gcode_node *tail = new_list("G21");
		EXPECT_EXIT(zero(arg, &tail), testing::ExitedWithCode(1),
			    testing::Eq(text_of('z').diag));
	}
}

} // namespace
