#!/usr/bin/env bash
# Builds Glintcatcher and runs every test headless: unit tests and end-to-end tests,
# each a Windows program run by ctest through Wine, in a fresh Wine prefix and a new
# Xvfb display; then the scenarios of a desk with three monitors (label "monitors") in
# the tests' world of three monitors, at 96 and at 144 DPI. Needs no display, no prefix
# and no build folder beforehand, and leaves no process behind.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/prepare.sh"
source "$root/tests/support/monitor_world/monitor_world.sh"
trap 'gc_session_stop; gc_world_stop' EXIT
session="$build/test-session"
rm -rf "$session"
gc_session_start "$session" new 1024x768 || exit 1
gc_session_wait_desktop "$wait_shell" || exit 1

# ctest runs each test program through Wine (the cross-compiling emulator).
(cd "$build" && ctest --output-on-failure --no-tests=error -LE monitors "$@")
status=$?
gc_session_stop

# The same prefix, without its virtual desktop, on an X server of three monitors; only
# when the arguments leave any of these scenarios to run.
if (cd "$build" && ctest -N -L monitors "$@" | grep -q '^  Test *#'); then
    for dpi in 96 144; do
        echo "[test] the world of three monitors at $dpi DPI" >&2
        gc_world_start "$session/world-$dpi" "$dpi" || exit 1
        (cd "$build" && GC_WORLD_DPI=$dpi ctest --output-on-failure -L monitors "$@") || status=1
        gc_world_stop
    done
fi
exit "$status"
