#!/usr/bin/env bash
# Builds and runs the capture benchmark under Wine: first the busy screen at 1920x1080
# (a swirled gradient with blurred noise shown over the whole Wine desktop) with scrot
# capturing the same X screen between the program's rounds, then the plain desktop at
# 1024x768. Figures only; nothing is asserted.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/prepare.sh"

bench_dir="$build/bench-files"
rm -rf "$bench_dir"
mkdir -p "$bench_dir/scrot"
busy="$bench_dir/busy.bmp"
# 24-bit BMP, which LoadImage reads.
convert -size 1920x1080 gradient:'#1040c0'-'#f0a020' -swirl 540 \
    \( -size 1920x1080 xc:gray50 +noise Random -blur 0x3.5 \) -compose overlay -composite \
    -type TrueColor BMP3:"$busy" || exit 1

run() {
    local size="$1"; shift
    rm -rf "$build/bench-session"
    gc_session_start "$build/bench-session" new "$size" || exit 1
    gc_session_wait_desktop "$wait_shell" || exit 1
    echo "== $size $*"
    wine "$build/bench/bench_capture.exe" "$@"
    gc_session_stop
}

# Wine's drive Z: is the Unix root.
run 1920x1080 "Z:${busy//\//\\}" "$bench_dir/scrot"
run 1024x768
