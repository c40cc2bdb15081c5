#!/bin/bash
# SPDX-License-Identifier: MIT
# skipped_agree.sh LOG README: the tests that a ctest run, its output in
# LOG, reported skipped are exactly those that the first column of the
# README's table of skipped tests names.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: skipped_agree.sh LOG README" >&2; exit 2; }
grep -qE 'tests passed|tests failed' "$1" || { echo "FAIL: $1 holds no ctest run"; exit 1; }
got=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1" | LC_ALL=C sort -u)
want=$(sed -n '/^| skipped test |/,/^$/p' "$2" | tail -n +3 | cut -d'|' -f2 |
	grep -o '`[^`]*`' | tr -d '`' | LC_ALL=C sort -u)
[[ -n $want ]] || { echo "FAIL: $2 has no table of skipped tests"; exit 1; }
if [[ $got != "$want" ]]; then
	echo "FAIL: the tests skipped are not those the README names"
	diff <(echo "$want") <(echo "$got") | sed -n 's/^< /  named, not skipped: /p; s/^> /  skipped, not named: /p'
	exit 1
fi
echo "skipped tests: the $(wc -l <<<"$got") that the README names"
