#!/bin/bash
# SPDX-License-Identifier: MIT
# Drives the bash completion function as bash would, word by word.
set -u
# The cases say where POSIXLY_CORRECT is set; the caller's is not one.
unset POSIXLY_CORRECT
export LC_ALL=C.UTF-8
. "$1"
fail=0
. "$(dirname "$0")/help_rows.sh"

# The words offered, in bash's order: it sorts them before it shows them,
# so the order of a list in the script is not the test's.
sorted() {
	printf '%s\n' "$@" | LC_ALL=C sort | paste -sd ' '
}

check() {
	local want
	want=$(sorted $1)
	shift
	COMP_WORDS=("$@")
	COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
	_pelmark
	local got
	got=$(sorted "${COMPREPLY[@]}")
	if [[ $got != "$want" ]]; then
		printf 'FAIL: %s\n  want: [%s]\n  got:  [%s]\n' "$*" "$want" "$got"
		fail=1
	fi
}

# Each generated case, with the words sorted.
for c in "${generated[@]}"; do
	line=${c#*|}
	read -ra words <<<"$line"
	[[ $line == *' ' ]] && words+=('')
	COMP_WORDS=("${words[@]}")
	COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
	_pelmark
	got=$(sorted "${COMPREPLY[@]}")
	if [[ $got != "${c%%|*}" ]]; then
		printf 'FAIL: %s\n  want: [%s]\n  got:  [%s]\n' "$line" "${c%%|*}" "$got"
		fail=1
	fi
done
check "$all" pelmark ''
check "$all" pelmark -
check '-e' pelmark -e
check 'on off' pelmark -e o
check 'on reverse off' pelmark -e ''
check 'reverse' pelmark -ie r
check 'x xy xz xyz' pelmark -z x
check '' pelmark -s ''
check '' pelmark -p 1
check '' pelmark -i foo
check 'on reverse off' pelmark -i -p 1:2:3 -e ''
# After "--" every word is an operand; an option's argument is that, even
# when it looks like an option.
check '' pelmark -- -
check '' pelmark -i -- ''
check "$all" pelmark -s -e ''
check 'x xy xz xyz' pelmark -s -z -z x
check "$all" pelmark -e -- ''
check 'on reverse off' pelmark -s100 -e ''
# Where POSIXLY_CORRECT is set, the first operand ends the options; a word
# that is an option's argument is none.
check 'on reverse off' pelmark foo -e ''
POSIXLY_CORRECT=1 check '' pelmark foo -e ''
POSIXLY_CORRECT= check '' pelmark - -
POSIXLY_CORRECT=1 check 'on reverse off' pelmark -s foo -e ''
POSIXLY_CORRECT=1 check "$all" pelmark -i ''
[[ $(complete -p pelmark) == 'complete -F _pelmark pelmark' ]] || { echo "FAIL: not registered"; fail=1; }

((fail == 0)) && echo "completion: all cases pass"
exit $fail
