#!/bin/sh
# SPDX-License-Identifier: MIT
# run.sh FUZZER CORPUS SECONDS: fuzz for a bounded time on a copy of the
# seed corpus, so that the checked-in seeds stay as they are.
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2"/* "$work"/
"$1" -max_total_time="$3" -print_final_stats=1 -max_len=4096 -close_fd_mask=1 -verbosity=0 "$work"
echo "corpus grew from $(ls "$2" | wc -l) to $(ls "$work" | wc -l) inputs"
