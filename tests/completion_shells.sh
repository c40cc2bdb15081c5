#!/bin/bash
# SPDX-License-Identifier: MIT
# Drives zsh or fish through the completion of a table of command lines.
# completion_shells.sh zsh|fish [DIR]: DIR holds _pelmark or pelmark.fish;
# without it the shell must find them where it looks by itself.
set -u
# Each case says whether POSIXLY_CORRECT is set; the caller's is not one.
unset POSIXLY_CORRECT
export LC_ALL=C.UTF-8
sh=$1 dir=${2:-}
command -v "$sh" >/dev/null || { echo "$sh is not installed: skipped"; exit 77; }

. "$(dirname "$0")/help_rows.sh"

# Each case: the words offered, sorted, then the line typed so far; a line
# that begins "POSIXLY_CORRECT=1 " is completed with that variable set.
cases=(
	'off on reverse|pelmark -e '
	'reverse|pelmark -e r'
	'off on|pelmark -ie o'
	'x xy xyz xz|pelmark -z x'
	"$all|pelmark -"
	'|pelmark -s '
	'|pelmark -p 1'
	'off on reverse|pelmark -i foo -e '
	'|pelmark -- -'
	'|pelmark -i -- '
	"$all|pelmark -s -e -"
	'off on reverse|pelmark -s -- -e '
	'x xy xyz xz|pelmark -s -z -z x'
	"$all|pelmark -e -- -"
	'|POSIXLY_CORRECT=1 pelmark foo -e '
	'off on reverse|POSIXLY_CORRECT=1 pelmark -s foo -e '
	'|POSIXLY_CORRECT=1 pelmark - -'
	'off on reverse|pelmark -s100 -e '
	"${generated[@]}"
)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# fish completes only commands it can find.
if ! command -v pelmark >/dev/null; then
	mkdir "$tmp/bin"
	printf '#!/bin/sh\n' >"$tmp/bin/pelmark"
	chmod +x "$tmp/bin/pelmark"
	PATH=$tmp/bin:$PATH
fi
lines=()
for c in "${cases[@]}"; do lines+=("${c#*|}"); done

# One shell for all the cases; it prints one line of candidates per case.
case $sh in
zsh)
	# An interactive zsh on a terminal of its own: completion runs only in
	# the line editor.  A widget records what compadd is given.
	got=$(dir=$dir zsh -f -c '
		zmodload zsh/zpty
		out=$(mktemp -u)
		zpty -b z "TERM=dumb OUT=${(q)out} zsh -f -i"
		zpty -w z "fpath=(${dir:+${(q)dir}} \$fpath); autoload -Uz compinit; compinit -u -D"
		zpty -w z '\''compadd() { local -a got; builtin compadd -O got "$@"; found+=("${got[@]}"); builtin compadd "$@"; }'\''
		zpty -w z '\''_dump() { found=(); _main_complete; print -r -- ${(ou)found} >$OUT.tmp; mv $OUT.tmp $OUT; }'\''
		zpty -w z '\''zle -C dump complete-word _dump; bindkey "^T" dump'\''
		for line in "$@"; do
			if [[ $line == "POSIXLY_CORRECT=1 "* ]]; then
				zpty -w z "export POSIXLY_CORRECT=1"
				line=${line#POSIXLY_CORRECT=1 }
			else
				zpty -w z "unset POSIXLY_CORRECT"
			fi
			rm -f $out
			zpty -w -n z "$line"$'\''\C-t'\''
			# The answer, however slowly it comes; a hung shell fails in time,
			# and answers no more.
			deadline=$((SECONDS + 300))
			while [[ ! -f $out ]] && ((SECONDS < deadline)); do sleep 0.05; done
			[[ -f $out ]] || { print -r -- "(no answer)"; break; }
			print -r -- "$(<$out)"
			zpty -w -n z $'\''\C-e\C-u'\''
		done
		rm -f $out
		zpty -d z' zsh "${lines[@]}")
	;;
fish)
	# The system's configuration sets where fish looks; the user's is kept out.
	got=$(XDG_CONFIG_HOME=$tmp XDG_DATA_HOME=$tmp fish -c '
		set -q argv[1]; and test -n "$argv[1]"; and set -p fish_complete_path $argv[1]
		for line in $argv[2..-1]
			set -e POSIXLY_CORRECT
			if string match -q "POSIXLY_CORRECT=1 *" -- $line
				set -gx POSIXLY_CORRECT 1
				set line (string replace "POSIXLY_CORRECT=1 " "" -- $line)
			end
			echo (complete -C"$line" | string replace -r "\t.*" "" | sort -u)
		end' "$dir" "${lines[@]}")
	;;
*)
	echo "no such shell: $sh"
	exit 2
	;;
esac

fail=0 i=0
while IFS= read -r g; do
	c=${cases[i]}
	if [[ $g != "${c%%|*}" ]]; then
		printf 'FAIL: %s [%s]\n  want: [%s]\n  got:  [%s]\n' "$sh" "${c#*|}" "${c%%|*}" "$g"
		fail=1
	fi
	i=$((i + 1))
done <<<"$got"
if ((i != ${#cases[@]})); then
	echo "FAIL: $sh answered $i of ${#cases[@]} cases"
	fail=1
fi
((fail == 0)) && echo "$sh completion: all cases pass"
exit $fail
