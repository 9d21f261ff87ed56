#!/usr/bin/env bash
# Builds Glintcatcher and starts it under Wine in a 1024x768 virtual desktop: on your
# $DISPLAY when there is one, otherwise on a new headless Xvfb display. Its current
# directory (settings.ini, error.log, and the pictures of the default template) is
# build/run; the Wine prefix is build/run-session/prefix. Ctrl-C here, or "Выход" in the
# tray menu, stops it.
set -uo pipefail
size="${GC_DESKTOP_SIZE:-1024x768}"

source "$(dirname "${BASH_SOURCE[0]}")/lib/prepare.sh"
gc_session_start "$build/run-session" auto "$size" || exit 1
gc_session_wait_desktop "$wait_shell" || exit 1

workdir="$build/run"
mkdir -p "$workdir"
cat >&2 <<MSG
Glintcatcher is running in a Wine virtual desktop ($size) on display $DISPLAY.
  settings.ini and error.log: $workdir
  pictures: the template's folder; by default $workdir (PATH_TEMPLATE in settings.ini)
  Wine prefix: $WINEPREFIX
Stop it with "Выход" in its tray menu (right click on the icon), or with Ctrl-C here.
MSG
if [ "${GC_SESSION_XVFB:-}" != "" ]; then
    echo "  (no display was set, so it runs headless: point an X client at DISPLAY=$DISPLAY to see it," >&2
    echo "   for example xwd -root -display $DISPLAY from x11-apps)" >&2
fi
cd "$workdir" && wine "$build/app/glintcatcher.exe"
status=$?
echo "Glintcatcher ended with exit code $status." >&2
exit $status
