#!/usr/bin/env bash
# Builds and runs the capture benchmark under Wine at 1024x768 and at 1920x1080.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GC_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" || exit 1
GC_BUILD_DIR="$build" "$root/scripts/build.sh" || exit 1
source "$root/scripts/lib/wine-session.sh"
trap 'gc_session_stop' EXIT
trap 'exit 130' INT TERM
for size in 1024x768 1920x1080; do
    rm -rf "$build/bench-session"
    gc_session_start "$build/bench-session" new "$size" || exit 1
    gc_session_wait_desktop "$build/tests/support/gc_wait_shell.exe" || exit 1
    wine "$build/bench/bench_capture.exe"
    gc_session_stop
done
