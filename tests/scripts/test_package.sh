#!/usr/bin/env bash
# scripts/package.sh, and what it makes as a Windows user meets it: the portable zip's
# files; the installer run silently in a fresh Wine prefix of this test's own (with its
# own display, so the session of the other tests is left alone): the files in Program
# Files, the Start-menu shortcut read back as Windows reads it, the uninstall entry; the
# program started from the shortcut saves its picture in the user's folder; the silent
# uninstaller, run while the program runs, ends it as "Выход" does and removes the
# program, the shortcut and the Run value, leaving the picture and settings.ini.
#   test_package.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root="$1"
build="$2"
work="$build/package-test"
inspect="$build/tests/support/gc_inspect.exe"
ask_exit="$build/tests/support/gc_ask_exit.exe"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
source "$root/scripts/lib/wine-session.sh"
trap 'gc_session_stop' EXIT
rm -rf "$work"
mkdir -p "$work"

# --- The command ---------------------------------------------------------------------
GC_BUILD_DIR="$build" GC_DIST_DIR="$work/dist" "$root/scripts/package.sh" >"$work/package.out" 2>&1 \
    || fail "scripts/package.sh failed: $(tail -n 20 "$work/package.out")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
zip="$work/dist/Glintcatcher-$version-portable.zip"
setup="$work/dist/Glintcatcher-$version-setup.exe"
made="$(cd "$work/dist" && ls)"
[ "$made" = "Glintcatcher-$version-portable.zip"$'\n'"Glintcatcher-$version-setup.exe" ] \
    || fail "dist/ holds, instead of the zip and the installer of version $version:
$made"

# --- The portable zip ----------------------------------------------------------------
top="Glintcatcher-$version-portable"
files_of_program="cap.dat
glintcatcher.exe
help/readme.html
licences/stb.txt
licences/zlib.txt
readme.txt"
listed="$(python3 -c 'import sys, zipfile
for n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()):
    if not n.endswith("/"): print(n)' "$zip")" || fail "cannot read $zip"
[ "$listed" = "$(sed "s|^|$top/|" <<<"$files_of_program")" ] || fail "the zip holds:
$listed"
unpacked="$work/portable"
python3 -m zipfile -e "$zip" "$unpacked" || fail "cannot unpack $zip"
exe="$unpacked/$top/glintcatcher.exe"
headers="$(x86_64-w64-mingw32-objdump -h -p "$exe")" || fail "objdump cannot read $exe"
grep -q '\.debug_' <<<"$headers" && fail "glintcatcher.exe of the zip carries debug information"
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "glintcatcher.exe is no GUI program (a console would open):
$(grep '^Subsystem' <<<"$headers")"
cmp -s "$unpacked/$top/help/readme.html" "$root/help/readme.html" || fail "help/readme.html of the zip is not the guide"
readme="$unpacked/$top/readme.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "readme.txt does not start with the UTF-8 mark"
grep -q $'\r$' "$readme" || fail "readme.txt has no CRLF line ends"
grep -q "Glintcatcher $version " "$readme" || fail "readme.txt does not name version $version"
grep -q 'Как удалить' "$readme" || fail "readme.txt says nothing on removing the program"
grep -q 'Jean-loup Gailly' "$unpacked/$top/licences/zlib.txt" || fail "licences/zlib.txt is not zlib's licence"
grep -q 'Sean Barrett' "$unpacked/$top/licences/stb.txt" || fail "licences/stb.txt is not stb's licence"

# --- A fresh prefix: the portable program, the installer -------------------------------
gc_session_start "$work/session" new 1024x768 || fail "no Wine session"
gc_session_wait_desktop "$build/tests/support/gc_wait_shell.exe" || fail "no Wine desktop"
win() { winepath -w "$1" 2>/dev/null; }
unix() { realpath -m "$(winepath -u "$1" 2>/dev/null)"; }

versions="$(wine "$inspect" version "$(win "$exe")" </dev/null | tr -d '\r')" || fail "no version resource in $exe"
IFS=. read -r major minor patch tweak <<<"$version"
file_version="$major.${minor:-0}.${patch:-0}.${tweak:-0}"
[ "$versions" = "file=$file_version"$'\n'"product=$version" ] || fail "the program's version resource says, for version $version:
$versions"

# The portable program, started in its unpacked folder, works there.
(cd "$unpacked/$top" && exec wine glintcatcher.exe </dev/null >"$work/portable.out" 2>&1) &
portable=$!
for i in $(seq 1 100); do
    wine "$ask_exit" </dev/null >/dev/null 2>&1 && break
    sleep 0.2
done
wait "$portable" || fail "the portable glintcatcher.exe ended with $?"
[ -f "$unpacked/$top/settings.ini" ] || fail "the portable program wrote no settings.ini in its folder at exit"
# A template nobody set stays empty, so that the folder can be moved with its pictures.
grep -q $'^PATH_TEMPLATE=\r$' "$unpacked/$top/settings.ini" || fail "the portable program wrote a template nobody set:
$(grep PATH_TEMPLATE "$unpacked/$top/settings.ini")"

wine "$(win "$setup")" /S </dev/null >"$work/setup.out" 2>&1 || fail "the silent install ended with $?"
installed_win='C:\Program Files\Glintcatcher'
installed="$(unix "$installed_win")"
in_program_files="$(cd "$installed" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)"
[ "$in_program_files" = "$(sort <<<"$files_of_program"$'\n'"uninstall.exe")" ] || fail "Program Files\\Glintcatcher holds:
$in_program_files"
cmp -s "$installed/glintcatcher.exe" "$exe" || fail "the installed glintcatcher.exe is not the zip's"

appdata_win="$(wine cmd /c echo %APPDATA% </dev/null | tr -d '\r')"
user_folder_win="$appdata_win\\Glintcatcher"
user_folder="$(unix "$user_folder_win")"
[ -d "$user_folder" ] || fail "the installer made no $user_folder_win"
link_win="$appdata_win\\Microsoft\\Windows\\Start Menu\\Programs\\Glintcatcher.lnk"
link="$(unix "$link_win")"
[ -f "$link" ] || fail "no Start-menu shortcut $link_win"
shortcut="$(wine "$inspect" link "$link_win" </dev/null | tr -d '\r')" || fail "the shortcut cannot be read"
expected_shortcut="target=$installed_win\\glintcatcher.exe
folder=$user_folder_win
arguments="
[ "$shortcut" = "$expected_shortcut" ] || fail "the shortcut reads
$shortcut
instead of
$expected_shortcut"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glintcatcher'
entry="$(wine reg query "$uninstall_key" </dev/null | tr -d '\r')" || fail "no uninstall entry $uninstall_key"
for line in "DisplayName    REG_SZ    Glintcatcher $version" "DisplayVersion    REG_SZ    $version" \
    "UninstallString    REG_SZ    \"$installed_win\\uninstall.exe\"" \
    "QuietUninstallString    REG_SZ    \"$installed_win\\uninstall.exe\" /S"; do
    grep -qF "    $line" <<<"$entry" || fail "the uninstall entry lacks \"$line\":
$entry"
done

# --- Started from the shortcut: a picture in the user's folder --------------------------
# Shift+F7 on the whole desktop, the default template: the working folder's img000.PNG.
printf '[SETTINGS]\r\nСнимать весь экран=374\r\n' | iconv -f UTF-8 -t CP1251 >"$user_folder/settings.ini"
wine start "$link_win" </dev/null >"$work/start.out" 2>&1 || fail "the shortcut did not start: $(cat "$work/start.out")"
pictures() { find "$user_folder" -maxdepth 1 -name 'img*.PNG' | wc -l; }
for i in $(seq 1 120); do
    [ "$(pictures)" -gt 0 ] && break
    xdotool key shift+F7 2>/dev/null
    sleep 0.5
done
[ "$(pictures)" -gt 0 ] || fail "no picture in $user_folder_win after Shift+F7 (the program started from the shortcut)"
sleep 2  # every press in flight saved
saved="$(pictures)"
stray="$(find "$(realpath "$WINEPREFIX/drive_c")" \( -name settings.ini -o -name error.log -o -name 'img*.PNG' \) \
    -not -path "$user_folder/*")"
[ -z "$stray" ] || fail "the program wrote outside $user_folder_win:
$stray"

# The box "Автоматически запускать с Windows" set in that run gives this value.
run_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run'
value="\"$installed_win\\glintcatcher.exe\" /dir \"$user_folder_win\""
printf 'REGEDIT4\r\n\r\n[%s]\r\n"Glintcatcher v%s"="%s"\r\n' "$run_key" "$version" \
    "$(sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$value")" >"$work/run.reg"
wine reg import "$(win "$work/run.reg")" </dev/null >/dev/null 2>&1 || fail "cannot set the Run value"
wine reg query "$run_key" /v "Glintcatcher v$version" </dev/null 2>/dev/null | grep -qF "$value" \
    || fail "the Run value was not set for the test"

# --- The silent uninstaller, while the program runs -----------------------------------
wine "$installed_win\\uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the silent uninstall ended with $?"
# It goes on from a copy of itself in the temporary folder.
for i in $(seq 1 300); do
    [ -e "$installed" ] || [ -e "$link" ] || break
    sleep 0.1
done
[ -e "$installed" ] && fail "Program Files\\Glintcatcher is still there 30 s after the uninstall:
$(cd "$installed" && find .)"
[ -e "$link" ] && fail "the Start-menu shortcut is still there after the uninstall"
wine "$ask_exit" </dev/null >/dev/null 2>&1 && fail "Glintcatcher still runs after the uninstall"
wine reg query "$run_key" /v "Glintcatcher v$version" </dev/null >/dev/null 2>&1 && fail "the Run value is still there"
wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1 && fail "the uninstall entry is still there"
[ "$(pictures)" -eq "$saved" ] || fail "the uninstall left $(pictures) pictures of the $saved taken"
ini="$(iconv -f CP1251 -t UTF-8 "$user_folder/settings.ini")" || fail "settings.ini is gone from $user_folder_win"
grep -q "^TOTAL_PICTURES=$saved"$'\r'"\?$" <<<"$ini" \
    || fail "settings.ini was not written as \"Выход\" writes it (TOTAL_PICTURES=$saved after $saved pictures):
$ini"
grep -q '^Снимать весь экран=374' <<<"$ini" || fail "settings.ini lost its hotkey:
$ini"
grep -q $'^PATH_TEMPLATE=\r$' <<<"$ini" || fail "the installed program wrote a template nobody set:
$ini"
echo "package: zip and installer of $version; installed, started from its shortcut ($saved pictures), uninstalled"
