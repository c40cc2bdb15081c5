#!/bin/bash
# SPDX-License-Identifier: MIT
# guard_hardening.sh BIN: the hardening of a static musl or a Windows
# binary, which hardening-check reads only on a dynamic ELF one.  Both
# have the stack protector in the tool's own code (main checks its
# canary) and a stack that cannot run code; the static ELF binary has its
# relocations read-only after start; the Windows one has ASLR with high
# entropy and DEP.
set -u
bin=$1
fail=0
need() {
	if grep -qE "$2" <<<"$3"; then
		echo "ok   $1"
	else
		echo "FAIL $1"
		fail=1
	fi
}
case $(head -c 4 "$bin" | od -An -c | tr -d ' ') in
*ELF)
	code=$(objdump -d --no-show-raw-insn "$bin")
	heads=$(readelf -lW "$bin")
	need "static" '^Elf file type is EXEC' "$heads"
	if grep -q INTERP <<<"$heads"; then
		echo "FAIL a dynamic loader is named"
		fail=1
	fi
	need "read-only relocations (PT_GNU_RELRO)" '^ *GNU_RELRO' "$heads"
	need "no executable stack" '^ *GNU_STACK .* RW  ' "$heads"
	;;
MZ*)
	code=$(x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$bin")
	heads=$(x86_64-w64-mingw32-objdump -p "$bin")
	need "ASLR (DYNAMIC_BASE)" '^[[:space:]]+DYNAMIC_BASE' "$heads"
	need "ASLR of the whole address space (HIGH_ENTROPY_VA)" '^[[:space:]]+HIGH_ENTROPY_VA' "$heads"
	need "DEP (NX_COMPAT)" '^[[:space:]]+NX_COMPAT' "$heads"
	;;
*)
	echo "FAIL $bin is neither ELF nor PE"
	exit 1
	;;
esac
need "the stack protector in main" '^[0-9a-f]+ <main>:' \
	"$(awk '/^[0-9a-f]+ <.*>:$/ { f = $0 } /call.*<_*stack_chk_fail/ { print f }' <<<"$code")"
exit $fail
