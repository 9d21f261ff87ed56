#!/usr/bin/env bash
# Configures (once) and builds into build/ with the mingw-w64 toolchain: everything, or
# the targets named (scripts/build.sh glintcatcher). GC_WARNINGS_AS_ERRORS=ON or OFF, when
# set, configures the build folder so (scripts/test.sh sets ON); unset, the folder keeps
# what it was configured with (OFF for a new one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GC_BUILD_DIR:-$root/build}"
werror="${GC_WARNINGS_AS_ERRORS:-}"
if [ ! -f "$build/CMakeCache.txt" ] ||
    { [ -n "$werror" ] && ! grep -qx "GC_WARNINGS_AS_ERRORS:BOOL=$werror" "$build/CMakeCache.txt"; }; then
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo ${werror:+-DGC_WARNINGS_AS_ERRORS="$werror"} >/dev/null
fi
targets=()
if [ "$#" -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$build" -j "$(nproc)" ${targets[@]+"${targets[@]}"} -- --no-print-directory
