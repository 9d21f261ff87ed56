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
set -uo pipefail
size="${GC_DESKTOP_SIZE:-1024x768}"

# Only what a start needs, not the test programs.
gc_build_targets=(glintcatcher gc_companions gc_wait_shell gc_ask_exit gc_session_programs)
source "$(dirname "${BASH_SOURCE[0]}")/lib/prepare.sh"
workdir="${GC_RUN_DIR:-$build/run}"
gc_session_start "$workdir-session" auto "$size" || exit 1
gc_session_wait_desktop "$wait_shell" || exit 1

mkdir -p "$workdir/help"
# The program looks for them in its current directory: the guide of the dialog's Help
# menu and the media file of "Делать снимки видео".
cp "$build/app/help/readme.html" "$workdir/help/readme.html"
cp "$build/app/cap.dat" "$workdir/cap.dat"
cat >&2 <<MSG
Glintcatcher is running in a Wine virtual desktop ($size) on display $DISPLAY.
  settings.ini and error.log: $workdir
  pictures: the template's folder; by default $workdir (PATH_TEMPLATE in settings.ini)
  Wine prefix: $WINEPREFIX
  another Windows program in the same desktop, from another terminal:
    WINEPREFIX=$WINEPREFIX DISPLAY=$DISPLAY LC_ALL=$LC_ALL wine notepad
Stop it with "Выход" in its tray menu (right click on the icon), or with Ctrl-C here.
MSG
if [ "${GC_SESSION_XVFB:-}" != "" ]; then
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
# them.
if others="$(gc_session_others "$build/tests/support/gc_session_programs.exe")"; then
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
