# Sourced first by the tests of scripts/run.sh (bash), which are run as
#   test_*.sh SOURCE_DIR BUILD_DIR
# Sets root, build and work (a new scratch folder); runner is the process id of the
# run.sh that start_run started, "" once it has ended. At exit, however the test ends,
# only what it started is ended: run.sh's process group, the Wine session of
# $work/run-session or the world of monitors of $work/run-world (its own prefix's
# wineserver, the processes it recorded), whatever
# the test's own function end_own ends, if it has one; then the scratch folder goes.
set -uo pipefail
root="$1"
build="$2"
work="$(mktemp -d)"
runner=""
scenario=""

# Ends the test: the message, what run.sh printed.
fail() {
    echo "FAILED${scenario:+ ($scenario)}: $*" >&2
    [ -f "$work/out" ] && sed 's/^/  run.sh: /' "$work/out" >&2
    exit 1
}

cleanup() {
    [ -n "$runner" ] && kill -KILL -- "-$runner" 2>/dev/null
    local dir
    for dir in "$work/run-session" "$work/run-world"; do
        if [ -d "$dir/prefix" ]; then
            WINEPREFIX="$dir/prefix" wineserver -k 2>/dev/null
        fi
        [ -f "$dir/pids" ] && kill $(cat "$dir/pids") 2>/dev/null
    done
    if declare -F end_own >/dev/null; then end_own; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Starts scripts/run.sh as a user would from a terminal, headless and with a prefix of
# its own whatever the calling session set, the current directory $work/run, its output
# in $work/out. With job control the script leads a process group of its own and takes
# Ctrl-C, as a terminal's foreground job does (without it, a background job ignores
# SIGINT); a signal that this test's caller ignores (nohup, a background start) would
# stay ignored in the script without --default-signal. Arguments NAME=VALUE go into its
# environment (GC_MONITORS=3).
start_run() {
    set -m
    env --default-signal -u DISPLAY -u WINEPREFIX -u GC_MONITORS GC_BUILD_DIR="$build" GC_RUN_DIR="$work/run" \
        "$@" "$root/scripts/run.sh" >"$work/out" 2>&1 </dev/null &
    runner=$!
    set +m
}

# Waits, at most 2 minutes, until run.sh says which display its program runs on: that
# display in run_display. WHAT names the run in a failure.
wait_run_display() {
    local what="$1" i
    run_display=""
    for i in $(seq 1 1200); do
        run_display="$(sed -n 's/.* on display \(:[0-9]*\)\..*/\1/p' "$work/out" | head -n1)"
        [ -n "$run_display" ] && return 0
        kill -0 "$runner" 2>/dev/null || fail "$what ended before the program started"
        sleep 0.1
    done
    fail "$what named no display"
}

# Waits, at most 120 s, until run.sh has printed all it says at the start (its last line
# says how to stop it): the lines come one by one, after the display's.
wait_run_printed() {
    local what="$1" i
    for i in $(seq 1 1200); do
        grep -q '^Stop it with' "$work/out" && return 0
        kill -0 "$runner" 2>/dev/null || fail "$what ended before it said how to stop it"
        sleep 0.1
    done
    fail "$what never said how to stop it"
}

# Waits, at most 60 s, until run.sh has ended: its exit code in run_status. WHAT says
# since when it should end, for a failure.
wait_run_ended() {
    local what="$1" i
    for i in $(seq 1 600); do
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$runner" 2>/dev/null && fail "run.sh still runs 60 s after $what"
    wait "$runner"
    run_status=$?
    runner=""
}
