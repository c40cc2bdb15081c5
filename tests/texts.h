/* SPDX-License-Identifier: MIT */
#ifndef TEXTS_H
#define TEXTS_H

#include <cstdio>
#include <cstdlib>

/*
 * What each option writes and the diagnostic that refuses its argument,
 * as the tests expect them: written out here once, not taken from the
 * tool, as the help is in help_text.h.  Every test and model takes an
 * option's message and a diagnostic's sentence from here.
 */
struct option_text {
	char letter;
	/* Its message, or the start of it that its argument or its axes
	 * follow; "" where the words of its argument choose the message. */
	const char *code;
	/* "" for an option that refuses nothing. */
	const char *diag;
};

inline constexpr option_text option_texts[] = {
	{'s', "G1 F", "Speed requires a numeric argument!\n"},
	{'p', "G0 ", "Rapid movement requires at least one movement.\n"},
	{'l', "G1 ", "Linear movement requires at least one movement.\n"},
	{'d', "G4 P", "Dwell requires a numeric argument!\n"},
	{'i', "G20", ""},
	{'m', "G21", ""},
	{'a', "G90", ""},
	{'r', "G91", ""},
	{'e', "", "Argument to extrude must be one of on, reverse, or off.\n"},
	{'t', "M104 S", "Extruder temperature requires a numeric argument!\n"},
	{'f', "M108 S", "Extruder flowrate requires a numeric argument!\n"},
	{'z', "", "Must specify at least one of the x, y, or z axes to be zeroed!\n"},
};

/* The diagnostics that belong to no one option. */
inline constexpr char bad_coords[] = "Invalid coordinate formatting.\n";
inline constexpr char out_of_memory[] = "Out of memory.\n";

/* The row of a letter, or nullptr. */
inline const option_text *
find_text(char letter)
{
	for (const auto &t : option_texts)
		if (t.letter == letter)
			return &t;
	return nullptr;
}

/* The row of a letter that must have one: without it the run stops, named. */
inline const option_text &
text_of(char letter)
{
	const option_text *t = find_text(letter);
	if (t == nullptr) {
		fprintf(stderr, "tests/texts.h has no row of -%c\n", letter);
		abort();
	}
	return *t;
}

#endif
