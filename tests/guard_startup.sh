#!/bin/bash
# SPDX-License-Identifier: MIT
# pelmark -i must start within the target times the instructions of the
# smallest dynamic C program that writes G21 and G90 (callgrind counts
# repeat exactly).  bench/run holds the tool to the target itself, each
# program started by a name of the same length; here the names are the
# build's and the flags any builder's (a package's hardening, another
# compiler, another machine's C library), so the suite allows 0.01 more,
# which a stream made at every start (0.02) still exceeds.
# guard_startup.sh PELMARK BASELINE
target=1.04
limit=$(awk -v t=$target 'BEGIN { print t + 0.01 }')
instr() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
		sed -n 's/.*Collected : //p'
}
p=$(instr "$1" -i)
c=$(instr "$2")
echo "pelmark -i: $p instructions; C baseline: $c"
awk -v p="$p" -v c="$c" -v t="$target" -v l="$limit" \
	'BEGIN { r = p / c; printf "ratio %.3f (target %s, at most %s)\n", r, t, l; exit !(c > 0 && r <= l) }'
