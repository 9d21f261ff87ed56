#!/usr/bin/env bash
# Builds Glintcatcher and starts it under Wine in a virtual desktop (1024x768, or the
# size in $GC_DESKTOP_SIZE): on your $DISPLAY when there is one, otherwise on a new
# headless Xvfb display. Its current directory (settings.ini, error.log, the pictures of
# the default template, and the guide help\readme.html and the video aid's cap.dat,
# copied there) is build/run, or $GC_RUN_DIR; the Wine prefix is in build/run-session
# (beside that folder). Ctrl-C here, a hang-up (the terminal closed) or SIGTERM ends it
# as "Выход" in its tray menu does (settings.ini written), then the script; a second
# signal ends everything at once. When the program has ended, the Wine session ends with
# it unless other programs still run there: then it stays, and the script says how to
# end it.
#
# GC_MONITORS=3 starts it in the tests' world of three monitors instead (headless: Xorg
# with the dummy driver, three outputs laid out with xrandr, trayer as the notification
# area, no virtual desktop; tests/support/monitor_world), with the prefix in build/run-world
# and the system DPI $GC_WORLD_DPI (96 when unset). The script prints the monitors, the
# display and how to take screenshots; the program ends as above, and the world, with
# whatever else runs in it, ends with it.
set -uo pipefail
size="${GC_DESKTOP_SIZE:-1024x768}"
monitors="${GC_MONITORS:-1}"
case "$monitors" in
1 | 3) ;;
*)
    echo "run.sh: GC_MONITORS is 1 (a virtual desktop, the default) or 3 (the tests' world of three monitors), not \"$monitors\"" >&2
    exit 2
    ;;
esac

# Only what a start needs, not the test programs.
gc_build_targets=(glintcatcher gc_companions gc_wait_shell gc_ask_exit gc_session_programs)
source "$(dirname "${BASH_SOURCE[0]}")/lib/prepare.sh"
workdir="${GC_RUN_DIR:-$build/run}"
if [ "$monitors" = 3 ]; then
    source "$root/tests/support/monitor_world/monitor_world.sh"
    trap 'gc_world_stop; gc_session_stop' EXIT
    world="$workdir-world"
    mkdir -p "$world"
    # What a run killed before its end left there.
    gc_session_end_left "$world" || exit 1
    gc_session_environment "$world/prefix"
    gc_world_start "$world" "${GC_WORLD_DPI:-96}" || exit 1
    # The guide goes to the desktop's browser, as in the virtual desktop (see
    # gc_session_configure_prefix).
    printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.html]\r\n@="htmlfile"\r\n' >"$world/html.reg"
    gc_session_import "$world/html.reg" "$world/html-reg.log" \
        || gc_session_log_file "the guide will not open: the registry import failed" "$world/html-reg.log"
else
    gc_session_start "$workdir-session" auto "$size" || exit 1
    gc_session_wait_desktop "$wait_shell" || exit 1
fi

mkdir -p "$workdir/help"
# The program looks for them in its current directory: the guide of the dialog's Help
# menu and the media file of "Делать снимки видео".
cp "$build/app/help/readme.html" "$workdir/help/readme.html"
cp "$build/app/cap.dat" "$workdir/cap.dat"
# The world's monitors as xrandr lists them, one a line: name, width, height, X left,
# X top, and "*" for the primary one.
world_monitors() {
    xrandr --listmonitors | sed -n 's|^ *[0-9]*: +\(\*\{0,1\}\)\([^ ]*\) \([0-9]*\)/[0-9]*x\([0-9]*\)/[0-9]*+\([0-9]*\)+\([0-9]*\) .*|\2 \3 \4 \5 \6 \1|p'
}
print_world() {
    local name width height x y primary px=0 py=0
    while read -r name width height x y primary; do
        [ "$primary" = "*" ] && px=$x && py=$y
    done < <(world_monitors)
    echo "Glintcatcher is running in the tests' world of three monitors on display $DISPLAY."
    echo "  monitors (X screen position; Windows coordinates, whose 0,0 is the primary's corner),"
    echo "  each with the command that takes a screenshot of it (ImageMagick):"
    while read -r name width height x y primary; do
        printf '    %-7s %5dx%-5d X (%d,%d)  Windows (%d,%d)-(%d,%d)%s\n' "$name" "$width" "$height" "$x" "$y" \
            $((x - px)) $((y - py)) $((x - px + width)) $((y - py + height)) "${primary:+  primary}"
        echo "            import -display $DISPLAY -window root -crop ${width}x${height}+$x+$y $name.png"
    done < <(world_monitors)
    echo "  the whole X screen: import -display $DISPLAY -window root shot.png"
    echo "  the notification area: trayer, along the primary monitor's bottom; DPI ${GC_WORLD_DPI:-96}"
}
place=desktop
if [ "$monitors" = 3 ]; then
    place=world
    print_world >&2
else
    echo "Glintcatcher is running in a Wine virtual desktop ($size) on display $DISPLAY." >&2
fi
cat >&2 <<MSG
  settings.ini and error.log: $workdir
  pictures: the template's folder; by default $workdir (PATH_TEMPLATE in settings.ini)
  Wine prefix: $WINEPREFIX
  another Windows program in the same $place, from another terminal:
    WINEPREFIX=$WINEPREFIX DISPLAY=$DISPLAY LC_ALL=$LC_ALL wine notepad
Stop it with "Выход" in its tray menu (right click on the icon), or with Ctrl-C here.
MSG
if [ "$monitors" = 3 ]; then
    echo "  (it runs headless; the world, and whatever else runs in it, ends with the program)" >&2
elif [ "${GC_SESSION_XVFB:-}" != "" ]; then
    echo "  (no display was set, so it runs headless: point an X client at DISPLAY=$DISPLAY to see it," >&2
    echo "   for example import -display $DISPLAY -window root shot.png from ImageMagick)" >&2
fi

# The program gets a session of its own, so that Ctrl-C or a hang-up here reaches this
# script alone (a Wine program that receives it is killed on the spot, its settings
# unwritten); the script then asks it to end as "Выход" does.
cd "$workdir" || exit 1
setsid wine "$build/app/glintcatcher.exe" </dev/null &
app=$!
asked=""
gc_run_interrupted() {
    if [ -n "$asked" ]; then
        echo "Ending the Wine session without waiting for Glintcatcher." >&2
        exit 130
    fi
    asked=1
    echo "Ending Glintcatcher as \"Выход\" does (a second Ctrl-C ends it at once) ..." >&2
    wine "$build/tests/support/gc_ask_exit.exe" </dev/null >/dev/null 2>&1 \
        || echo "Glintcatcher has no window to ask yet." >&2
}
trap gc_run_interrupted INT TERM HUP
while :; do
    wait "$app"
    status=$?
    kill -0 "$app" 2>/dev/null || break
done
# A wait cut short by a signal gave no exit code; the ended process's own is kept.
wait "$app" 2>/dev/null
last=$?
[ "$last" -ne 127 ] && status=$last
echo "Glintcatcher ended with exit code $status." >&2

# Programs the user started in the same session go on running, and the session with
# them. (The world of monitors ends at the script's exit.)
if [ "$monitors" = 1 ] && others="$(gc_session_others "$build/tests/support/gc_session_programs.exe")"; then
    xvfb="$GC_SESSION_XVFB"
    gc_session_leave
    {
        echo "Other programs still run in the Wine session, so it stays on display $DISPLAY:"
        sed 's/^/    /' <<<"$others"
        echo "End it, and them, with: WINEPREFIX=$WINEPREFIX wineserver -k"
        [ -n "$xvfb" ] && echo "and then the headless display with: kill $xvfb"
        echo "(The next scripts/run.sh with this folder ends it too.)"
    } >&2
fi
exit $status
