#!/usr/bin/env bash
# Builds and runs the capture benchmark under Wine on five screens, each in a session of
# its own: the busy screen at 1920x1080 (a swirled gradient with blurred noise shown over
# the whole Wine desktop), the windows desktop at 1920x1080 (Wine's own programs open,
# Notepad in front with a long text), the text screen (the same programs, Notepad filling
# most of the screen) and the plain desktop at 1024x768. The first three run on all cores
# and then pinned to two (the whole session: X server, wineserver, the program and
# scrot), with scrot capturing the same X screen between the program's rounds. The fifth
# scene, "monitors", is the windows desktop on the primary monitor of the tests' world of
# three monitors (tests/support/monitor_world): the whole desktop is then the 4224x1380
# virtual screen, beside scrot's capture of the same X screen. Figures only; nothing is
# asserted.
#
#     bench/run.sh [busy] [windows] [text] [plain] [monitors]     (default: all five)
#
# GC_BENCH_TWO_CORES names the two cores of the pinned runs (default: the last two this
# shell may use).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/prepare.sh"
source "$root/tests/support/monitor_world/monitor_world.sh"
trap 'gc_session_stop; gc_world_stop' EXIT

scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(busy windows text plain monitors)

bench_dir="$build/bench-files"
rm -rf "$bench_dir"
mkdir -p "$bench_dir"
busy="$bench_dir/busy.bmp"
# 24-bit BMP, which LoadImage reads.
convert -size 1920x1080 gradient:'#1040c0'-'#f0a020' -swirl 540 \
    \( -size 1920x1080 xc:gray50 +noise Random -blur 0x3.5 \) -compose overlay -composite \
    -type TrueColor BMP3:"$busy" || exit 1
# Notepad's text: a licence every Debian system has, with Windows line ends.
text="$bench_dir/text.txt"
sed 's/$/\r/' /usr/share/common-licenses/GPL-3 >"$text" || exit 1

all_cores="$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0)))))')"
two_cores="${GC_BENCH_TWO_CORES:-$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[-2:])))')}"

# run CORES SIZE LABEL ARGS...: everything the session starts inherits the cores.
run() {
    local cores="$1" size="$2" label="$3"; shift 3
    taskset -pc "$cores" $$ >/dev/null || exit 1
    rm -rf "$build/bench-session"
    gc_session_start "$build/bench-session" new "$size" || exit 1
    gc_session_wait_desktop "$wait_shell" || exit 1
    echo "== $label, $size, cores $cores"
    wine "$build/bench/bench_capture.exe" "$@"
    gc_session_stop
    taskset -pc "$all_cores" $$ >/dev/null
}

# run_world LABEL ARGS...: the same in the world of three monitors, on all cores.
run_world() {
    local label="$1"; shift
    rm -rf "$build/bench-world"
    mkdir -p "$build/bench-world"
    export WINEPREFIX="$build/bench-world/prefix" WINEDEBUG=-all WINEARCH=win64 LC_ALL=ru_RU.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml="
    gc_world_start "$build/bench-world" 96 || exit 1
    echo "== $label, cores $all_cores"
    wine "$build/bench/bench_capture.exe" "$@"
    gc_world_stop
}

# Wine's drive Z: is the Unix root.
for scene in "${scenes[@]}"; do
    case "$scene" in
    busy | windows | text)
        case "$scene" in
        busy) screen=(--picture "Z:${busy//\//\\}"); label="busy screen" ;;
        windows) screen=(--windows "Z:${text//\//\\}"); label="windows desktop" ;;
        text) screen=(--text "Z:${text//\//\\}"); label="text screen" ;;
        esac
        # scrot's pictures and the reference PNGs stay in the folder of each run.
        mkdir -p "$bench_dir/$scene-all" "$bench_dir/$scene-two"
        run "$all_cores" 1920x1080 "$label" "${screen[@]}" --scrot "$bench_dir/$scene-all"
        run "$two_cores" 1920x1080 "$label" "${screen[@]}" --scrot "$bench_dir/$scene-two"
        ;;
    plain) run "$all_cores" 1024x768 "plain desktop" ;;
    monitors)
        mkdir -p "$bench_dir/monitors"
        run_world "three monitors, windows desktop on the primary one" --windows "Z:${text//\//\\}" \
            --scrot "$bench_dir/monitors"
        ;;
    *) echo "unknown scene $scene (busy, windows, text, plain or monitors)" >&2; exit 2 ;;
    esac
done
