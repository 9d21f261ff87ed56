#!/usr/bin/env bash
# Builds Glintcatcher and runs every test headless: unit tests and end-to-end tests,
# each a Windows program run by ctest through Wine, in a fresh Wine prefix and a new
# Xvfb display. Needs no display, no prefix and no build folder beforehand, and leaves
# no process behind.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/prepare.sh"
session="$build/test-session"
rm -rf "$session"
gc_session_start "$session" new 1024x768 || exit 1
gc_session_wait_desktop "$wait_shell" || exit 1

# ctest runs each test program through Wine (the cross-compiling emulator).
(cd "$build" && ctest --output-on-failure --no-tests=error "$@")
