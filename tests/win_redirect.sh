#!/bin/bash
# SPDX-License-Identifier: MIT
# win_redirect.sh EXE_DIR README: the README's cmd.exe redirect, run as it
# stands under wine with the tool's folder on the Windows PATH, must leave
# the tool's bytes in the file, CR LF and trailing blanks included.
set -u
dir=$1
cmd=$(sed -n 's/^    \(cmd \/c "pelmark .*"\)$/\1/p' "$2")
[[ -n $cmd ]] || { echo "FAIL: the README has no cmd /c example"; exit 1; }
words=${cmd#cmd /c \"pelmark }
words=${words% > job.gcode\"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck disable=SC2086 # the README's words, split as cmd.exe splits these
wine "$dir/pelmark.exe" $words >want.gcode </dev/null
eval "set -- $cmd"
WINEPATH=$(winepath -w "$dir") wine "$@" </dev/null
if ! cmp want.gcode job.gcode; then
	echo "FAIL: $cmd"
	od -c job.gcode | head
	exit 1
fi
grep -q $'Z0.3 \r$' job.gcode || { echo "FAIL: the move lost its blank or CR"; exit 1; }
echo "ok: $cmd keeps the bytes"
