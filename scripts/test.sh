#!/usr/bin/env bash
# Builds Glintcatcher and runs every test headless: unit tests and end-to-end tests,
# each a Windows program run by ctest through Wine, in a fresh Wine prefix and a new
# Xvfb display; then the scenarios of a desk with three monitors (label "monitors") in
# the tests' world of three monitors, at 96 and at 144 DPI. Needs no display, no prefix
# and no build folder beforehand, and leaves no process behind.
#
#   scripts/test.sh [--repeat N] [ctest arguments]
#
# --repeat N runs the suite N times, each time in a fresh session, and then names every
# test that failed in any run, with the runs it failed in: a measure of flakiness.
#
# Compiler warnings fail the build here; GC_WARNINGS_AS_ERRORS=OFF scripts/test.sh lets
# them through, for a run in the middle of a change.
set -uo pipefail
export GC_WARNINGS_AS_ERRORS="${GC_WARNINGS_AS_ERRORS:-ON}"

repeat=1
args=()
while [ "$#" -gt 0 ]; do
    case "$1" in
    --repeat)
        [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: --repeat needs a number of runs" >&2; exit 2; }
        repeat="$2"
        shift 2
        ;;
    *)
        args+=("$1")
        shift
        ;;
    esac
done

source "$(dirname "${BASH_SOURCE[0]}")/lib/prepare.sh"
source "$root/tests/support/monitor_world/monitor_world.sh"
trap 'gc_session_stop; gc_world_stop' EXIT
session="$build/test-session"
failed_log="$build/Testing/Temporary/LastTestsFailed.log"

# Whether the arguments leave any test of that selection to run.
# (The whole listing is read: grep -q would end ctest early, which pipefail counts as failing.)
selects() { (cd "$build" && ctest -N "$@" ${args[@]+"${args[@]}"} | grep -c '^  Test *#' >/dev/null); }

# One ctest run; the names of its failed tests go into run_failed.
run_ctest() {
    rm -f "$failed_log"
    # ctest runs each test program through Wine (the cross-compiling emulator).
    (cd "$build" && ctest --output-on-failure --no-tests=error "$@" ${args[@]+"${args[@]}"}) && return 0
    local names
    names="$(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
    run_failed+=(${names:-ctest})
    return 1
}

# One run of the suite: the single-monitor session, then the world of three monitors
# with the same prefix, without its virtual desktop, when any of its scenarios is
# selected.
run_suite() {
    run_failed=()
    local status=0 dpi
    rm -rf "$session"
    gc_session_start "$session" new 1024x768 || return 1
    gc_session_wait_desktop "$wait_shell" || { gc_session_stop; return 1; }
    if selects -LE monitors || ! selects -L monitors; then
        run_ctest -LE monitors || status=1
    fi
    gc_session_stop
    if selects -L monitors; then
        for dpi in 96 144; do
            echo "[test] the world of three monitors at $dpi DPI" >&2
            if ! gc_world_start "$session/world-$dpi" "$dpi"; then
                run_failed+=("monitor-world-$dpi")
                status=1
                gc_world_stop
                continue
            fi
            GC_WORLD_DPI=$dpi run_ctest -L monitors || status=1
            gc_world_stop
        done
    fi
    return $status
}

if [ "$repeat" -eq 1 ]; then
    run_suite
    exit $?
fi

declare -A failed_in=()
summary=()
worst=0
for run in $(seq 1 "$repeat"); do
    echo "== run $run of $repeat" >&2
    start=$(date +%s)
    run_suite
    status=$?
    seconds=$(($(date +%s) - start))
    if [ "$status" -eq 0 ]; then
        summary+=("run $run: passed, ${seconds} s")
    else
        worst=1
        names="${run_failed[*]:-session}"
        summary+=("run $run: FAILED ($names), ${seconds} s")
        for name in $names; do failed_in[$name]+=" $run"; done
    fi
done

echo "== $repeat runs of the suite" >&2
printf '  %s\n' "${summary[@]}" >&2
if [ "${#failed_in[@]}" -eq 0 ]; then
    echo "  no test failed in any run" >&2
else
    echo "  tests that failed in some run:" >&2
    for name in "${!failed_in[@]}"; do
        echo "    $name: failed in run(s)${failed_in[$name]}" >&2
    done
fi
exit $worst
