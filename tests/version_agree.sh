#!/bin/bash
# SPDX-License-Identifier: MIT
# version_agree.sh VERSION SOURCE_DIR: the version that CMake's project()
# gives is the one of every other place that states it: the Debian
# changelog's latest entry, the manual page's .Os, and each file name of a
# release that the README gives.
set -u
want=$1 src=$2
fail=0
check() {
	if [[ $2 != "$want" ]]; then
		printf 'FAIL: %s says [%s], project() [%s]\n' "$1" "$2" "$want"
		fail=1
	fi
}
check debian/changelog "$(sed -n '1s/^pelmark (\([^)-]*\)\(-[^)]*\)\?).*/\1/p' "$src/debian/changelog")"
check pelmark/pelmark.1 "$(sed -n 's/^\.Os pelmark //p' "$src/pelmark/pelmark.1")"
named=$(grep -oE 'pelmark[-_][0-9]+\.[0-9]+\.[0-9]+' "$src/README.md" | sed 's/^pelmark[-_]//' | sort -u)
[[ -n $named ]] || { echo "FAIL: the README names no release file"; fail=1; }
for v in $named; do check README.md "$v"; done
((fail == 0)) && echo "version: $want everywhere"
exit $fail
