#!/bin/bash
# SPDX-License-Identifier: MIT
# guard_peroption.sh PELMARK CC LOOP_C: in an environment of 1,000
# variables more, each option of the static musl binary must cost at most
# the target times what it costs the plain C loop (getopt, a node, a
# print), built by CC with the same C library; callgrind's counts repeat
# exactly.  musl's parser does not read POSIXLY_CORRECT, so the tool
# looks it up itself, once a run: a look at every option would pass over
# the whole environment each time, some 45 times the loop's cost.
# bench/run reads the target from here.
set -euo pipefail
target=1.03
command -v valgrind >/dev/null || { echo "valgrind is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$2" -static -O2 -o "$work/loop" "$3"
vars=()
for ((i = 0; i < 1000; i++)); do vars+=("PELMARK_GUARD_$i=variable $i"); done
instr() {
	env -i PATH="$PATH" "${vars[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
		2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
many=()
for ((i = 0; i < 20000; i++)); do many+=(-i); done
l=$(($(instr "$work/loop" "${many[@]}") - $(instr "$work/loop")))
p=$(($(instr "$1" "${many[@]}") - $(instr "$1" -i)))
echo "20,000 options past the first: pelmark $p instructions, the C loop $l"
awk -v p="$p" -v l="$l" -v t="$target" \
	'BEGIN { r = p / l; printf "ratio %.3f (at most %s)\n", r, t; exit !(l > 0 && r <= t) }'
