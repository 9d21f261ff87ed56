#!/usr/bin/env bash
# Every way scripts/run.sh is ended from outside: Ctrl-C (SIGINT to its process group, as
# a terminal sends it to its foreground job), a hang-up (SIGHUP to the group, as a closed
# terminal sends it) and SIGTERM to the script alone (kill PID). Each time Glintcatcher
# ends as "Выход" does, so settings.ini is written with the pictures of the run counted,
# then the script ends with the program's exit code and leaves no process of its session.
#   test_run_interrupt.sh SOURCE_DIR BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib/run-script.sh"
scenario="set-up"

command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/setup.sh installs it)"
mkdir -p "$work/run"
runwin="Z:$(tr / '\\' <<<"$work/run")"  # Wine's drive Z: is the root
pictures() { find "$work/run" -maxdepth 1 -name 'pic*.PNG' | wc -l; }

# What a failed case saw: the program's error.log, what runs in the session, where the X
# keyboard focus is.
what_is_seen() {
    local display="$1"
    echo "error.log: $(iconv -f CP1251 -t UTF-8 "$work/run/error.log" 2>/dev/null || echo "(none)")"
    echo "programs in the session: $(env WINEPREFIX="$work/run-session/prefix" DISPLAY="$display" WINEDEBUG=-all \
        wine "$build/tests/support/gc_session_programs.exe" </dev/null 2>&1 | tr -d '\r' | tr '\n' ' ')"
    echo "X focus: $(DISPLAY="$display" xdotool getwindowfocus getwindowname 2>&1 | tr '\n' ' ')"
    echo "the last xdotool key said: $(tr '\n' ' ' 2>/dev/null <"$work/xdotool.err")"
}

# One run ended by the signal: the counter starts at 5 each time, Shift+F7 on the
# whole-desktop slot (no Ctrl: saved at once), pictures in the run folder. The runs share
# the folder, and with it the Wine prefix, which only the first one creates.
run_and_end() {
    local signal="$1" target="$2"
    scenario="$signal to the $target"
    rm -f "$work"/run/pic*.PNG "$work/out"
    printf '[SETTINGS]\r\nСнимать весь экран=374\r\nTOTAL_PICTURES=5\r\nPATH_TEMPLATE=%s\\pic$TTL.\r\n' "$runwin" \
        | iconv -f UTF-8 -t CP1251 >"$work/run/settings.ini" || fail "cannot write settings.ini"

    # The runs' own signals reach the script as from a terminal (see start_run).
    start_run
    wait_run_display run.sh
    local display="$run_display" i

    # The hotkey works once the program has registered it.
    for i in $(seq 1 120); do
        [ "$(pictures)" -gt 0 ] && break
        if [ "$i" -eq 40 ]; then
            # Keys reach Wine only through the X focus. Should 20 s of presses have given
            # nothing, the case says what it sees and clicks on the desktop once, as a
            # user would; once, so that a lasting fault still fails.
            echo "run.sh, $scenario: no picture after 20 s of Shift+F7;" \
                "$(what_is_seen "$display" | tr '\n' ';'); one click on the desktop"
            DISPLAY="$display" xdotool mousemove 600 300 click 1 2>>"$work/xdotool.err"
        fi
        DISPLAY="$display" xdotool key shift+F7 2>"$work/xdotool.err"
        sleep 0.5
    done
    [ "$(pictures)" -gt 0 ] || fail "no picture after pressing Shift+F7 for 60 s; $(what_is_seen "$display")"
    # Let every press in flight be saved before the signal.
    sleep 2
    local saved session_pids
    saved="$(pictures)"
    session_pids="$(cat "$work/run-session/pids" 2>/dev/null)"

    if [ "$target" = group ]; then kill "-$signal" -- "-$runner"; else kill "-$signal" "$runner"; fi
    wait_run_ended "the signal"

    [ "$run_status" -eq 0 ] || fail "run.sh ended with $run_status, not the program's exit code 0"
    grep -q 'Glintcatcher ended with exit code 0\.' "$work/out" || fail "run.sh did not say that the program ended"
    local ini expected=$((5 + saved))
    ini="$(iconv -f CP1251 -t UTF-8 "$work/run/settings.ini")"
    grep -q "^TOTAL_PICTURES=$expected"$'\r'"\?$" <<<"$ini" \
        || fail "settings.ini does not count the $saved pictures of the run (TOTAL_PICTURES=$expected):
$ini"
    grep -q '^CORRECT_BOTTOM=0' <<<"$ini" || fail "settings.ini was not written in full at exit:
$ini"
    grep -q '^Снимать весь экран=374' <<<"$ini" || fail "the hotkey was not written back:
$ini"
    [ "$(pictures)" -eq "$saved" ] || fail "pictures were saved after the signal"
    local pid
    for pid in $session_pids; do
        kill -0 "$pid" 2>/dev/null && fail "process $pid of the run's session is still running"
    done
    rm -f "$work/run-session/pids"
    echo "run.sh, $scenario: settings.ini written (TOTAL_PICTURES=$expected after $saved pictures), ended with 0"
}

run_and_end INT group
run_and_end HUP group
run_and_end TERM script
