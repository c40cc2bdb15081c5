#!/bin/bash
# SPDX-License-Identifier: MIT
# coverage.sh [--no-build] linux|windows...: the lines and branches of the
# tool's own code (pelmark/ and common/) that the suite takes, file by
# file, with those it does not; and an HTML page of the sources marked up,
# build/coverage-report/<which>/index.html.  It fails unless every line and
# every branch is taken: on Linux the glibc and musl builds together, on
# Windows the code that only Windows builds (the shared code's POSIX-only
# sides are the Linux report's).  --no-build reads the counters that the
# coverage presets' last runs left.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [[ ${1-} == --no-build ]]; then
	build=0
	shift
fi
(($#)) || set -- linux windows

# Each preset from scratch: counters left by an earlier build of other
# sources would be merged into this one's.
run() {
	((build)) || return 0
	local p
	for p; do
		rm -rf "build/$p"
		cmake --workflow --preset "$p" >"build/coverage-$p.log" 2>&1 ||
			{ tail -n 60 "build/coverage-$p.log"; echo "$p: FAILED"; return 1; }
	done
}

# The counters are searched for under the build folders, but not in a wine
# prefix: its drive letters lead to the whole file system.
gcovr() {
	command gcovr --exclude-directories '.*/wine$' "$@"
}

# The page speaks as the gate does: green only at 100 %, red below.
green_at_100=()
for t in '' -line -branch; do
	green_at_100+=(--html-medium-threshold$t 100 --html-high-threshold$t 100)
done

report() {
	local which=$1 gcov=$2
	shift 2
	local out=build/coverage-report/$which
	rm -rf "$out"
	mkdir -p "$out"
	gcovr --root . --gcov-executable "$gcov" --filter 'pelmark/' --filter 'common/' \
		--txt "$out/lines.txt" --html-details "$out/index.html" --html-title "pelmark: $which" \
		"${green_at_100[@]}" --print-summary "$@" >"$out/summary.txt"
	gcovr --root . --gcov-executable "$gcov" --filter 'pelmark/' --filter 'common/' \
		--branches --txt "$out/branches.txt" "$@"
	echo "coverage, $which:"
	cat "$out/lines.txt" "$out/branches.txt"
	sed "s/^/$which: /" "$out/summary.txt"
}

# 100 % of the files given, or a list of what is missing.
hold() {
	local which=$1 gcov=$2 files=$3
	shift 3
	local filters=()
	for f in $files; do
		filters+=(--filter "$f")
	done
	if ! gcovr --root . --gcov-executable "$gcov" "${filters[@]}" \
		--fail-under-line 100 --fail-under-branch 100 "$@" >/dev/null; then
		echo "coverage, $which: FAILED, a line or branch of $files is not taken"
		return 1
	fi
}

mkdir -p build
status=0
for which; do
	case $which in
	linux)
		# Apart, since both build the same way into other folders.
		run coverage &
		pid=$!
		run coverage-musl || status=1
		wait $pid || status=1
		report linux gcov build/coverage build/coverage-musl
		hold linux gcov 'pelmark/ common/' build/coverage build/coverage-musl || status=1
		;;
	windows)
		run coverage-windows || status=1
		report windows x86_64-w64-mingw32-gcov build/coverage-windows
		hold windows x86_64-w64-mingw32-gcov 'pelmark/windows.cpp pelmark/options.cpp' \
			build/coverage-windows || status=1
		;;
	*)
		echo "usage: coverage.sh [--no-build] linux|windows..." >&2
		exit 2
		;;
	esac
done
exit $status
