#!/usr/bin/env bash
# GC_MONITORS=3 scripts/run.sh: the program in the tests' world of three monitors. The
# script prints the world (each monitor with its place on the X screen and in Windows
# coordinates, and the command that takes a screenshot of it); the program's tray icon
# sits in the world's notification area, and a right click on it opens the tray menu at
# the pointer on the primary monitor; Ctrl-C ends the program as "Выход" does (settings.ini
# written) and the world with it.
#   test_run_monitors.sh SOURCE_DIR BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib/run-script.sh"

command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/setup.sh installs it)"
mkdir -p "$work/run"
printf '[SETTINGS]\r\nTOTAL_PICTURES=7\r\n' >"$work/run/settings.ini"

start_run GC_MONITORS=3
wait_run_display "GC_MONITORS=3 run.sh"
display="$run_display"
wait_run_printed "GC_MONITORS=3 run.sh"
grep -q "^Glintcatcher is running in the tests' world of three monitors on display $display\.$" "$work/out" \
    || fail "run.sh does not say that the program runs in the world of three monitors"
# name, size, X position, Windows rectangle, primary or not
while read -r name size x y windows primary; do
    pattern=" $name  *$size  *X ($x,$y)  *Windows $windows${primary:+  primary}$"
    grep -q -- "$pattern" "$work/out" || fail "run.sh does not print the monitor $name as \"$pattern\""
    grep -qF "import -display $display -window root -crop $size+$x+$y $name.png" "$work/out" \
        || fail "run.sh prints no screenshot command for the monitor $name"
done <<'WORLD'
DUMMY0 1920x1080 1280 300 (0,0)-(1920,1080) primary
DUMMY1 1280x1024 0 0 (-1280,-300)-(0,724)
DUMMY2 1024x768 3200 0 (1920,-300)-(2944,468)
WORLD
grep -qF "Wine prefix: $work/run-world/prefix" "$work/out" || fail "run.sh does not name the world's prefix"
grep -qF "WINEPREFIX=$work/run-world/prefix DISPLAY=$display LC_ALL=" "$work/out" \
    || fail "run.sh prints no way to start another program in the world"
world_pids="$(cat "$work/run-world/pids" 2>/dev/null)"
[ -n "$world_pids" ] || fail "the world recorded no processes in $work/run-world/pids"

# The tray icon: the window docked in trayer's panel, along the primary monitor's bottom.
icon=""
for i in $(seq 1 300); do
    icon="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '/"panel"/ {p = 1} p && /\("explorer.exe"/ {print $(NF - 1), $NF; exit}')"
    [ -n "$icon" ] && break
    sleep 0.1
done
[ -n "$icon" ] || fail "no tray icon in the world's notification area"
read -r size at <<<"$icon"
IFS='x+' read -r width height _ <<<"$size"
IFS='+' read -r _ left top <<<"$at"
# Its menu, a window of the program's own, at the pointer and wholly on the primary
# monitor (X (1280,300), 1920x1080).
menu=""
for attempt in 1 2 3; do
    DISPLAY="$display" xdotool mousemove $((left + width / 2)) $((top + height / 2)) click 3
    for i in $(seq 1 50); do
        menu="$(DISPLAY="$display" xdotool search --onlyvisible --classname glintcatcher.exe 2>/dev/null | head -n1)"
        [ -n "$menu" ] && break 2
        sleep 0.1
    done
done
[ -n "$menu" ] || fail "a right click on the tray icon at $at opened no window of the program"
geometry="$(DISPLAY="$display" xdotool getwindowgeometry --shell "$menu")"
eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$' <<<"$geometry")"
[ "$X" -ge 1280 ] && [ "$Y" -ge 300 ] && [ $((X + WIDTH)) -le 3200 ] && [ $((Y + HEIGHT)) -le 1380 ] \
    || fail "the tray menu lies at ($X,$Y) ${WIDTH}x$HEIGHT, not on the primary monitor"

kill -INT -- "-$runner"
wait_run_ended "Ctrl-C"
[ "$run_status" -eq 0 ] || fail "run.sh ended with $run_status, not the program's exit code 0"
ini="$(iconv -f CP1251 -t UTF-8 "$work/run/settings.ini")"
grep -q '^TOTAL_PICTURES=7' <<<"$ini" && grep -q '^CORRECT_BOTTOM=0' <<<"$ini" \
    || fail "settings.ini was not written at exit:
$ini"
for pid in $world_pids; do
    [ -e "/proc/$pid" ] && ! grep -q '^[0-9]* (.*) Z ' "/proc/$pid/stat" 2>/dev/null \
        && fail "process $pid of the world ($(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")) still runs after the end"
done
echo "run.sh, GC_MONITORS=3: the world printed, the tray menu on the primary monitor, ended with 0 and the world with it"
