#!/usr/bin/env bash
# Ctrl-C in scripts/run.sh, as a terminal sends it to its foreground job: Glintcatcher ends
# as "Выход" does, so settings.ini is written with the pictures of the run counted, then
# the script ends with the program's exit code and leaves no process of its session.
#   test_run_interrupt.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root="$1"
build="$2"
work="$(mktemp -d)"
runner=""
fail() { echo "FAILED: $*" >&2; [ -f "$work/out" ] && sed 's/^/  run.sh: /' "$work/out" >&2; exit 1; }
cleanup() {
    # Only what this test started: the script's process group and, if the script could
    # not end it, its Wine session (by the process ids it recorded, and its own prefix).
    [ -n "$runner" ] && kill -KILL -- "-$runner" 2>/dev/null
    if [ -f "$work/run-session/pids" ]; then
        WINEPREFIX="$work/run-session/prefix" wineserver -k 2>/dev/null
        kill $(cat "$work/run-session/pids") 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/setup.sh installs it)"
mkdir -p "$work/run"
# Shift+F7 on the whole-desktop slot (no Ctrl: saved at once), a counter of 5, pictures
# in the run folder.
runwin="Z:$(tr / '\\' <<<"$work/run")"  # Wine's drive Z: is the root
printf '[SETTINGS]\r\nСнимать весь экран=374\r\nTOTAL_PICTURES=5\r\nPATH_TEMPLATE=%s\\pic$TTL.\r\n' "$runwin" \
    | iconv -f UTF-8 -t CP1251 >"$work/run/settings.ini" || fail "cannot write settings.ini"

# Headless and with a prefix of its own, whatever the calling session set. With job
# control the script leads a process group of its own and takes Ctrl-C, as a terminal's
# foreground job does (without it, a background job ignores SIGINT).
set -m
env -u DISPLAY -u WINEPREFIX GC_BUILD_DIR="$build" GC_RUN_DIR="$work/run" \
    "$root/scripts/run.sh" >"$work/out" 2>&1 </dev/null &
runner=$!
set +m

display=""
for i in $(seq 1 1200); do
    display="$(sed -n 's/.* on display \(:[0-9]*\)\..*/\1/p' "$work/out" | head -n1)"
    [ -n "$display" ] && break
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended before the program started"
    sleep 0.1
done
[ -n "$display" ] || fail "run.sh named no display"

# The hotkey works once the program has registered it.
pictures() { find "$work/run" -maxdepth 1 -name 'pic*.PNG' | wc -l; }
for i in $(seq 1 120); do
    [ "$(pictures)" -gt 0 ] && break
    DISPLAY="$display" xdotool key shift+F7 2>/dev/null
    sleep 0.5
done
[ "$(pictures)" -gt 0 ] || fail "no picture after pressing Shift+F7"
# Let every press in flight be saved before the interrupt.
sleep 2
saved="$(pictures)"
session_pids="$(cat "$work/run-session/pids" 2>/dev/null)"

kill -INT -- "-$runner"
for i in $(seq 1 600); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$runner" 2>/dev/null && fail "run.sh still runs 60 s after Ctrl-C"
wait "$runner"
status=$?
runner=""

[ "$status" -eq 0 ] || fail "run.sh ended with $status, not the program's exit code 0"
grep -q 'Glintcatcher ended with exit code 0\.' "$work/out" || fail "run.sh did not say that the program ended"
ini="$(iconv -f CP1251 -t UTF-8 "$work/run/settings.ini")"
expected=$((5 + saved))
grep -q "^TOTAL_PICTURES=$expected"$'\r'"\?$" <<<"$ini" \
    || fail "settings.ini does not count the $saved pictures of the run (TOTAL_PICTURES=$expected):
$ini"
grep -q '^CORRECT_BOTTOM=0' <<<"$ini" || fail "settings.ini was not written in full at exit:
$ini"
grep -q '^Снимать весь экран=374' <<<"$ini" || fail "the hotkey was not written back:
$ini"
[ "$(pictures)" -eq "$saved" ] || fail "pictures were saved after the interrupt"
for pid in $session_pids; do
    kill -0 "$pid" 2>/dev/null && fail "process $pid of the run's session is still running"
done
echo "run.sh: Ctrl-C wrote settings.ini (TOTAL_PICTURES=$expected after $saved pictures) and ended with 0"
