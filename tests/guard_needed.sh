#!/bin/bash
# SPDX-License-Identifier: MIT
# The tool must load nothing but the C library: libstdc++, libm or
# libgcc_s would cost more at start-up than the whole run.
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
if [[ $needed != "libc.so.6 " ]]; then
	echo "pelmark loads: $needed"
	exit 1
fi
echo "pelmark loads only libc.so.6"
