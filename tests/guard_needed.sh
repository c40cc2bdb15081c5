#!/bin/bash
# SPDX-License-Identifier: MIT
# The tool must load the C library and nothing else: libstdc++, libm or
# libgcc_s would cost more at start-up than the whole run.  The dynamic
# loader comes in the C library's own package; on some architectures the
# binary names it, for the stack protector's guard that it holds.
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
others=
for lib in $needed; do
	case $lib in
	libc.so.6 | ld-linux*.so.* | ld.so.* | ld64.so.*) ;;
	*) others+=" $lib" ;;
	esac
done
if [[ " $needed" != *" libc.so.6 "* || -n $others ]]; then
	echo "pelmark loads: $needed"
	exit 1
fi
echo "pelmark loads: $needed"
