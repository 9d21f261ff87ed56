#!/usr/bin/env bash
# Builds and runs the capture benchmark under Wine at 1024x768 and at 1920x1080.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/prepare.sh"
for size in 1024x768 1920x1080; do
    rm -rf "$build/bench-session"
    gc_session_start "$build/bench-session" new "$size" || exit 1
    gc_session_wait_desktop "$wait_shell" || exit 1
    wine "$build/bench/bench_capture.exe"
    gc_session_stop
done
