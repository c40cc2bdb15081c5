#!/bin/bash
# SPDX-License-Identifier: MIT
# Feeds the tool's G-code to gpx, a converter to the x3g stream that some
# extrusion machines read, written by others, decodes the
# result with s3gdump and checks what the machine would do.
# gpx_test.sh PELMARK
set -u
# awk writes the machine's positions with the decimal point of C, and GNU
# sed reads \t as a tab only where POSIXLY_CORRECT is not set.
export LC_ALL=C
unset POSIXLY_CORRECT
pelmark=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v gpx >/dev/null || ! command -v s3gdump >/dev/null; then
	echo "gpx and s3gdump are not installed: skipped"
	exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What gpx itself does not implement, and so reports on good G-code:
# - M108 S<speed>: gpx knows only the RPM form of M108 (an R word); the S
#   form is the motor speed of early extrusion firmware.
# - G20: gpx has no inch mode; it warns and goes on reading millimetres.
# - M102 (reverse): x3g's stepper enable has no direction, so gpx sends the
#   same enable as for M101 (checked below as "motor on").
# - G92 naming fewer than three axes before any position is known: gpx
#   warns, and declares the axes not named 0 as well (its next line says
#   so, and the define below shows it).
allowed_gpx=(
	'M108|Syntax error: M108 is missing motor RPM, use Rn where n is 0-5'
	"G20|Syntax warning: unsupported gcode command 'G20'"
	'G92|warning G92 emulation unable to determine all coordinates to set via x3g:140 set extended position'
)

fail=0
sent=
# The built tool's options, and those of them that take an argument.
help=$("$pelmark" -h 2>&1 >/dev/null)
with_arg=$(sed -n 's/^\t-\(.\) [^\t].*/\1/p' <<<"$help" | tr -d '\n')
# Options whose meaning a passing scenario checked: a line of theirs that
# gpx took without a word, or, for those whose codes gpx does not
# implement (allowed_gpx), only lines that it refused as such.
checked= foreign=
scenario() {
	local name=$1 want=$2
	shift 2
	local w
	for w in "$@"; do [[ $w == -?* ]] && sent+=${w:1:1}; done
	local g="$work/$name.gcode"
	if ! "$pelmark" "$@" >"$g"; then
		echo "FAIL $name: pelmark $* ended with status $?"
		fail=1
		return
	fi
	gpx -I -N ht -c "$here/machine.ini" "$g" "$work/$name.x3g" 2>"$work/$name.gpx" >/dev/null
	local ok=1 line msg cmd entry known g92=0
	local -A flag=()
	while IFS= read -r line; do
		[[ -z $line ]] && continue
		known=0
		# The line after gpx's G92 warning tells what it declared.
		if ((g92)) && [[ $line == 'current position defined as '* ]]; then
			g92=0
			continue
		fi
		if [[ $line =~ ^\(line\ ([0-9]+)\)\ (.*)$ ]]; then
			msg=${BASH_REMATCH[2]}
			cmd=$(sed -n "${BASH_REMATCH[1]}p" "$g" | tr -d '\r')
			for entry in "${allowed_gpx[@]}"; do
				[[ $cmd == "${entry%%|*}"* && $msg == "${entry#*|}" ]] && known=1
			done
			[[ $cmd == G92* ]] && g92=$known
			flag[${BASH_REMATCH[1]}]=$([[ $known == 1 ]] && echo allowed || echo other)
		fi
		if ((!known)); then
			echo "FAIL $name: gpx says: $line"
			ok=0
		fi
	done <"$work/$name.gpx"
	local got
	got=$(s3gdump "$work/$name.x3g" | awk -v steps=100 -f "$here/machine.awk")
	if [[ $got != "$want" ]]; then
		echo "FAIL $name: pelmark $*"
		diff <(echo "$want") <(echo "$got") | sed 's/^/    /'
		ok=0
	fi
	if ((ok)); then echo "ok   $name"; else fail=1; return; fi
	# Each option's own lines, as the tool writes them for it alone, and
	# what gpx said of them here.
	local args=("$@") i=0 l own n
	while ((i < ${#args[@]})); do
		l=${args[i]:1:1}
		own=("${args[i]}")
		if [[ $with_arg == *"$l"* ]]; then
			own+=("${args[i + 1]}")
			i=$((i + 1))
		fi
		i=$((i + 1))
		while IFS= read -r line; do
			for n in $(tr -d '\r' <"$g" | grep -nxF -- "$line" | cut -d: -f1); do
				case ${flag[$n]:-} in
				'') checked+=$l ;;
				allowed) foreign+=$l ;;
				esac
			done
		done < <("$pelmark" "${own[@]}" | tail -n +3 | tr -d '\r')
	done
}

# Zero, heat, set the speed, go to the first point, extrude a square, dwell.
scenario print_start "$(cat <<'T'
move -999 -999 -999
define 0 0 0
temp 210
move 10 10 0.3 F3000
motor on
move 50 10 0.3 F3000
move 50 50 0.3 F3000
move 10 50 0.3 F3000
move 10 10 0.3 F3000
dwell 500ms
motor off
T
)" -s 3000 -z xyz -t 210 -f 255 -p 10:10:0.3 -e on -l 50,10, -l 50:50:_ -l 10::_ -l :10: -d 500 -e off

# Relative moves add up; absolute mode comes back.
scenario relative "$(cat <<'T'
move 0 0 0
move 5 5 0 F1200
move 5 5 1 F1200
move 7.5 5 1 F1200
move 0 0 0 F1200
T
)" -s 1200 -p 0:0:0 -r -l 5,5, -l ::1 -l 2.5:_:_ -a -l 0,0,0

# Zeroing of named axes leaves the others where they are.
scenario zeroing "$(cat <<'T'
move 10 20 30
move 10 -999 -999 F600
define 10 0 0
move -999 0 0 F600
define 0 0 0
move 1 2 3 F600
T
)" -s 600 -p 10:20:30 -z zy -z X -p 1:2:3

# A job that zeroes fewer than three axes before any full position: gpx
# declares the axes not named 0 too, wherever they are.
scenario zero_x_first "$(cat <<'T'
move -999 ? ?
define 0 0 0
T
)" -z x
scenario zero_xy_first "$(cat <<'T'
move -999 -999 ?
define 0 0 0
move 1 2 3 F600
T
)" -s 600 -z xy -p 1:2:3

# Units and a repeated speed: gpx reads millimetres whatever G20 says.
scenario units_speed "$(cat <<'T'
move 0 0 0
move 1 0 0 F100
move 2 0 0 F200
move 3 0 0 F200
motor on
motor off
T
)" -i -m -s 100 -p 0,0,0 -l 1:: -s 200 -p 2:: -i -l 3,, -e reverse -e OFF

# The README's compatibility example: inches read as millimetres, reverse as
# forwards, and the S form of M108 refused.
scenario readme "$(cat <<'T'
move 0 0 0
move 1 2 0 F3000
motor on
T
)" -s 3000 -p 0:0:0 -i -l 1:2: -e reverse -f 255

# Every option that the built tool's help names goes through gpx, but -h,
# which writes no G-code.
for l in $(sed -n 's/^\t-\(.\) .*/\1/p' <<<"$help"); do
	if [[ $l != h && $sent != *"$l"* ]]; then
		echo "FAIL no scenario sends -$l"
		fail=1
	elif [[ $l != h && $checked != *"$l"* && $foreign != *"$l"* ]]; then
		echo "FAIL no passing scenario checks what gpx makes of -$l"
		fail=1
	fi
done
[[ -n $sent ]] || { echo "FAIL no scenario ran"; fail=1; }

exit $fail
