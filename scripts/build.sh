#!/usr/bin/env bash
# Configures (once) and builds into build/ with the mingw-w64 toolchain: everything, or
# the targets named (scripts/build.sh glintcatcher).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GC_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
if [ "$#" -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$build" -j "$(nproc)" ${targets[@]+"${targets[@]}"} -- --no-print-directory
