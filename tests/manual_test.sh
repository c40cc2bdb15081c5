#!/bin/bash
# SPDX-License-Identifier: MIT
# manual_test.sh MANDOC PAGE DIAG_SOURCE REASON_SOURCE: the page as a reader sees it holds
# every diagnostic the tool writes, the reasons it names, and the blank at
# the end of an inline move.  Lines are joined, so that a wrapped phrase
# still counts.
set -u
page=$("$1" -T ascii "$2" | col -b | tr '\n' ' ' | tr -s ' ')
fail=0
want() {
	if [[ $page != *"$1"* ]]; then
		printf 'FAIL: the rendered page lacks [%s]\n' "$1"
		fail=1
	fi
}
# The table of diagnostics, one quoted line each, less its line feed: the
# text of every row, whatever its enumerator is called.
table=$(sed -n '/diag_table\[\] = {/,/^};/p' "$3")
diag_rows=$(grep -c '^[[:space:]]*{' <<<"$table")
texts=()
while IFS= read -r d; do
	texts+=("$d")
done < <(sed -n 's/^[[:space:]]*{[A-Za-z0-9_]*, "\(.*\)\\n"},$/\1/p' <<<"$table")
if ((diag_rows < 10 || ${#texts[@]} != diag_rows)); then
	echo "FAIL: read ${#texts[@]} texts of the $diag_rows rows of diag_table in $3"
	fail=1
fi
for d in "${texts[@]}"; do want "\"$d\""; done
want '"Error writing standard output: reason"'
for r in 'No space left on device' 'Broken pipe' 'File too large' 'Message too long' \
	'Input/output error'; do
	want "\"$r\""
	grep -q "\"$r\"}" "$4" || { echo "FAIL: the tool does not write [$r]"; fail=1; }
done
want "\`X10 Y20 '"
want "\`G0 X10 Y10 Z0.3 '"
want "\"pelmark: invalid option -- 'x'\""
# That example stays one of a letter that no option has.
. "$(dirname "$0")/help_rows.sh"
if grep -q '^x ' <<<"$rows"; then
	echo "FAIL: the page's example of an option refused names -x, which the help now names"
	fail=1
fi
((fail == 0)) && echo "manual: every word is there"
exit $fail
