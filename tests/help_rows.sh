# SPDX-License-Identifier: MIT
# The help's rows as tests/help_text.h writes them out, for the shell tests
# to source: "rows", a line "L ARG" for each option (ARG empty for none),
# "all", every option sorted, and "generated", cases of the form
# "WORDS|LINE" that hold a completion to every row: after an option whose
# help names its words (on|reverse|off), those words; after any option
# with an argument, nothing for a word that looks like an option, which is
# that argument; after one without, every option.
rows=$(sed -n 's/^[[:space:]]*"\\t-\(.\) \([^\\]*\)\\t.*/\1 \2/p' "$(dirname "${BASH_SOURCE[0]}")/help_text.h")
[[ -n $rows ]] || { echo "FAIL: no options in help_text.h"; exit 1; }
all=$(while read -r l _; do printf -- '-%s\n' "$l"; done <<<"$rows" | LC_ALL=C sort | paste -sd ' ')
generated=()
while read -r l arg; do
	if [[ $arg == *'|'* ]]; then
		generated+=("$(tr '|' '\n' <<<"$arg" | LC_ALL=C sort | paste -sd ' ')|pelmark -$l ")
	fi
	if [[ -n $arg ]]; then
		generated+=("|pelmark -$l -")
	else
		generated+=("$all|pelmark -$l -")
	fi
done <<<"$rows"
