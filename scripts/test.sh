#!/usr/bin/env bash
# Builds Glintcatcher and runs every test headless: unit tests and end-to-end tests,
# each a Windows program run by ctest through Wine, in a fresh Wine prefix and a new
# Xvfb display. Needs no display, no prefix and no build folder beforehand, and leaves
# no process behind.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GC_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh" || exit 1
GC_BUILD_DIR="$build" "$root/scripts/build.sh" || exit 1

source "$root/scripts/lib/wine-session.sh"
session="$build/test-session"
trap 'gc_session_stop' EXIT
trap 'exit 130' INT TERM
rm -rf "$session"
gc_session_start "$session" new 1024x768 || exit 1
gc_session_wait_desktop "$build/tests/support/gc_wait_shell.exe" || exit 1

# ctest runs each test program through Wine (the cross-compiling emulator).
(cd "$build" && ctest --output-on-failure --no-tests=error "$@")
