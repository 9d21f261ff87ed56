#!/usr/bin/env bash
# Makes the Windows deliverables in dist/ (or $GC_DIST_DIR): the portable zip
# Glintcatcher-<version>-portable.zip and the installer Glintcatcher-<version>-setup.exe,
# both with the stripped glintcatcher.exe, help\readme.html, cap.dat, readme.txt and the
# libraries' licences. Installs what is missing (scripts/setup.sh: nsis among them),
# builds the program and its companion files into build/ (or $GC_BUILD_DIR), then runs CPack's ZIP and NSIS generators.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GC_BUILD_DIR:-$root/build}"
dist="${GC_DIST_DIR:-$root/dist}"

"$root/scripts/setup.sh"
# What goes into the packages, not the test programs; and cpack, whose install would
# build everything first, builds nothing more.
GC_BUILD_DIR="$build" "$root/scripts/build.sh" glintcatcher gc_companions
if ! grep -qx 'CMAKE_SKIP_INSTALL_ALL_DEPENDENCY:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY:BOOL=ON >/dev/null
fi

# The stripped program's time stamp is the last commit's, so that the zip and the
# installer carry the same file and a package made again from the same sources is the same.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && stamp="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
    export SOURCE_DATE_EPOCH="$stamp"
fi
# CPack works in a folder of its own under the build; dist/ gets the two files alone.
work="$build/package-work"
rm -rf "$work"
(cd "$build" && cpack --config CPackConfig.cmake -B "$work" >"$build/package.log" 2>&1) \
    || { sed 's/^/  cpack: /' "$build/package.log" >&2; echo "[package] cpack failed" >&2; exit 1; }
mkdir -p "$dist"
rm -f "$dist"/Glintcatcher-*-portable.zip "$dist"/Glintcatcher-*-setup.exe
cp "$work"/Glintcatcher-*-portable.zip "$work"/Glintcatcher-*-setup.exe "$dist"/
echo "[package] made:" >&2
(cd "$dist" && ls -l Glintcatcher-*-portable.zip Glintcatcher-*-setup.exe) >&2
