#!/usr/bin/env bash
# How ctest runs a cross-built test program:  wine-start.sh WINE PROGRAM ARGUMENTS...
# Under Wine a new process now and then dies before it has started (seen on a busy
# machine, right after the previous test program had ended): it prints nothing and fails
# within a moment. Such a start is tried once more, and said in the test's output; a
# program that printed anything, or ran longer than that, keeps its result.
set -u
wine="$1"
shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
start=$(date +%s%N)
"$wine" "$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ "$elapsed_ms" -lt 2000 ]; then
    echo "[wine-start] $(basename "$1") ended with $status after $elapsed_ms ms before printing anything (a start" \
        "that Wine lost); trying once more in 500 ms"
    sleep 0.5
    "$wine" "$@"
    exit $?
fi
exit "$status"
