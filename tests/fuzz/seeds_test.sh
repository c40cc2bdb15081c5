#!/bin/bash
# SPDX-License-Identifier: MIT
# seeds_test.sh LISTER CORPUS ROWS: every seed of the corpus is still the
# program its row says, however many options the model knows: its fault,
# how its run ends, the steps it must hold, and a fault on the output at a
# byte the output reaches.  No step names a letter that no option has,
# which an option added later would take.
set -u
lister=$1 corpus=$2 rows=$3
fail=0
declare -A want
while IFS=$'\t' read -r name fault end; do
	[[ -z $name || $name == \#* ]] && continue
	want[$name]="$fault"$'\t'"$end"
done <"$rows"
for seed in "$corpus"/*; do
	name=${seed##*/}
	if [[ ! -v want[$name] ]]; then
		echo "FAIL $name: no row in $rows"
		fail=1
		continue
	fi
	IFS=$'\t' read -r fault end <<<"${want[$name]}"
	unset "want[$name]"
	line=$("$lister" "$seed") || { echo "FAIL $name: the lister failed"; fail=1; continue; }
	read -r _ got_fault _ <<<"$line"
	got_fault=${got_fault#fault=}
	steps="${line%% -> *} "
	read -r got_end out at <<<"${line##* -> }"
	out=${out#out=} at=${at#at=}
	problems=()
	[[ $got_fault == "$fault" || $got_fault == "$fault"/* ]] || problems+=("its fault is $got_fault")
	read -r end_kind must <<<"$end"
	[[ $got_end == "$end_kind" ]] || problems+=("its run ends in $got_end")
	for s in $must; do
		[[ $steps == *":$s "* ]] || problems+=("it has no step $s")
	done
	[[ $steps != *":skip-"* ]] || problems+=("a step names a letter that no option has")
	case ${fault%%/*} in
	none | alloc_fails | close_fails) ;;
	*) ((at < out)) || problems+=("its fault, at byte $at, is past its $out bytes of output") ;;
	esac
	if ((${#problems[@]})); then
		printf 'FAIL %s: %s\n  %s\n' "$name" "$(IFS=';'; echo "${problems[*]}")" "$line"
		fail=1
	fi
done
for name in "${!want[@]}"; do
	echo "FAIL $name: a row with no seed"
	fail=1
done
((fail == 0)) && echo "seeds: every seed is what its row says"
exit $fail
