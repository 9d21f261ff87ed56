#!/usr/bin/env bash
# "Выход" while another Windows program runs in the Wine session of scripts/run.sh,
# started there with the prefix and display the script prints: the program ends with its
# settings written, the other program goes on running, and the script leaves the session
# and says how to end it; ending it that way ends the other program too. The next run.sh
# with the folder ends the headless display the first one left, without a shell error.
#   test_run_exit_leaves_others.sh SOURCE_DIR BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib/run-script.sh"
other=""
xvfb=""
end_own() {
    [ -n "$other" ] && kill "$other" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
}

helper="$build/tests/e2e/gc_windows_helper.exe"
[ -f "$helper" ] || fail "no $helper (the full build makes it)"
mkdir -p "$work/run"
printf '[SETTINGS]\r\nTOTAL_PICTURES=9\r\n' >"$work/run/settings.ini"

start_run

# The line that says how to start another program in the same desktop.
start_line=""
for i in $(seq 1 1200); do
    start_line="$(grep -o 'WINEPREFIX=[^ ]* DISPLAY=[^ ]* LC_ALL=[^ ]* wine ' "$work/out" | head -n1)"
    [ -n "$start_line" ] && break
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended before the program started"
    sleep 0.1
done
[ -n "$start_line" ] || fail "run.sh printed no way to start another program in its session"
prefix="$(sed 's/^WINEPREFIX=\([^ ]*\) .*/\1/' <<<"$start_line")"
display="$(sed 's/.* DISPLAY=\([^ ]*\) .*/\1/' <<<"$start_line")"
locale="$(sed 's/.* LC_ALL=\([^ ]*\) .*/\1/' <<<"$start_line")"
[ "$prefix" = "$work/run-session/prefix" ] || fail "run.sh names the prefix $prefix"
# Headless: the script started an X server of its own.
xvfb="$(sed -n 's/.*started Xvfb on .* (pid \([0-9]*\)).*/\1/p' "$work/out" | head -n1)"

# The other program, as a user would start it from another terminal.
setsid env WINEPREFIX="$prefix" DISPLAY="$display" LC_ALL="$locale" WINEDEBUG=-all wine "$helper" \
    </dev/null >/dev/null 2>&1 &
other=$!
ask() { env WINEPREFIX="$prefix" DISPLAY="$display" WINEDEBUG=-all wine "$build/tests/support/$1" </dev/null 2>/dev/null; }
# The list's exit code says that programs run: only its lines are looked at.
running() { local names; names="$(ask gc_session_programs.exe)"; grep -q gc_windows_helper.exe <<<"$names"; }
for i in $(seq 1 300); do
    running && break
    sleep 0.1
done
running || fail "the other program did not start in the session"

# "Выход": the tray menu's command, as gc_ask_exit sends it.
for i in $(seq 1 300); do
    ask gc_ask_exit.exe >/dev/null && break
    sleep 0.1
done
wait_run_ended '"Выход"'

[ "$run_status" -eq 0 ] || fail "run.sh ended with $run_status, not the program's exit code 0"
grep -q '^TOTAL_PICTURES=9' "$work/run/settings.ini" || fail "settings.ini was not written at exit:
$(cat "$work/run/settings.ini")"
sleep 1
kill -0 "$other" 2>/dev/null || fail "the other program was ended with Glintcatcher"
grep -q 'gc_windows_helper.exe' "$work/out" || fail "run.sh did not name the program that still runs"
end_line="$(grep -o "WINEPREFIX=[^ ]* wineserver -k" "$work/out" | head -n1)"
[ "$end_line" = "WINEPREFIX=$prefix wineserver -k" ] || fail "run.sh did not say how to end the session"
if [ -n "$xvfb" ]; then
    grep -q "kill $xvfb" "$work/out" || fail "run.sh did not say how to end its headless display $xvfb"
    kill -0 "$xvfb" 2>/dev/null || fail "the display the other program shows on was ended"
fi

# Ended the way the script says.
WINEPREFIX="$prefix" wineserver -k
for i in $(seq 1 100); do
    kill -0 "$other" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$other" 2>/dev/null && fail "the other program still runs after wineserver -k"
other=""
echo "run.sh: \"Выход\" left gc_windows_helper.exe running in the session and said how to end it"

# The headless display is left too, until the next run.sh with the folder ends it.
[ -n "$xvfb" ] || exit 0
kill -0 "$xvfb" 2>/dev/null || fail "the headless display $xvfb ended with the session"
start_run
wait_run_display "the second run.sh"
# Ended, even if not yet reaped by init (its script has gone).
running_pid() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* (.*) Z ' "/proc/$1/stat" 2>/dev/null; }
for i in $(seq 1 50); do
    running_pid "$xvfb" || break
    sleep 0.1
done
running_pid "$xvfb" && fail "the second run.sh left the earlier headless display $xvfb running"
xvfb=""
display="$run_display"
for i in $(seq 1 300); do
    ask gc_ask_exit.exe >/dev/null && break
    sleep 0.1
done
wait_run_ended '"Выход" in the second run'
# Ending what the earlier session left meets processes that are gone: quietly.
shell_errors="$(grep -E 'No such file|\.sh: line [0-9]+:' "$work/out")"
[ -z "$shell_errors" ] || fail "the second run.sh printed shell errors:
$shell_errors"
echo "run.sh: the next run.sh with the folder ended the headless display the earlier one left"
