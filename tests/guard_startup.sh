#!/bin/bash
# SPDX-License-Identifier: MIT
# pelmark -i must start within 1.10 times the instructions of the smallest
# dynamic C program that writes G21 and G90 (callgrind counts repeat exactly).
# guard_startup.sh PELMARK BASELINE
instr() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
		sed -n 's/.*Collected : //p'
}
p=$(instr "$1" -i)
c=$(instr "$2")
echo "pelmark -i: $p instructions; C baseline: $c"
awk -v p="$p" -v c="$c" 'BEGIN { r = p / c; printf "ratio %.3f (at most 1.10)\n", r; exit !(c > 0 && r <= 1.10) }'
