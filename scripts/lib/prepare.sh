# Sourced first by the project's entry scripts (scripts/*.sh, bench/run.sh), each one
# folder below the root: installs what is missing, builds into $build (the targets in
# the array gc_build_targets when the script sets one, else everything), and loads the
# Wine session functions with the session's end bound to the script's exit.
root="$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)"
build="${GC_BUILD_DIR:-$root/build}"
wait_shell="$build/tests/support/gc_wait_shell.exe"

"$root/scripts/setup.sh" || exit 1
GC_BUILD_DIR="$build" "$root/scripts/build.sh" ${gc_build_targets[@]+"${gc_build_targets[@]}"} || exit 1

source "$root/scripts/lib/wine-session.sh"
trap 'gc_session_stop' EXIT
trap 'exit 130' INT TERM
trap 'exit 129' HUP
