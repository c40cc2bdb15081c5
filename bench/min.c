/* SPDX-License-Identifier: MIT */
/* The smallest dynamic C program that writes what every run starts with. */
#include <stdio.h>
int main(void) { fputs("G21\r\nG90\r\n", stdout); return 0; }
