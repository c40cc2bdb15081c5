/* SPDX-License-Identifier: MIT */
#ifndef KEEP_H
#define KEEP_H

#include <vector>

#include "pelmark.h"

/* A list lives until exit, as in the tool: keep each one reachable. */
inline gcode_node *
new_list(const char *first)
{
	static auto *lists = new std::vector<gcode_node *>; // never destroyed
	lists->push_back(gcode(first));
	return lists->back();
}

#endif
