#!/usr/bin/env bash
# scripts/package.sh, and what it makes as a Windows user meets it: the portable zip's
# files and their readme.txt; the installer run silently in a fresh Wine prefix of this
# test's own (with its own display, so the session of the other tests is left alone):
# refused for a folder holding the user's own files, which stay as they were; the files
# in Program Files and the record of them (each with its size and SHA-256), the Start-menu
# shortcut read back as Windows reads it, the uninstall entry; a silent install starts
# nothing, one with /RUN starts the program in the user's folder, and so does the last page
# of an interactive install, left as it offers; installed again over a
# running copy, which runs again afterwards in its own folder with its settings; the
# program started from the shortcut saves its picture in the user's folder; the silent
# uninstaller, run while the program runs, ends it as "Выход" does and removes the
# program, the shortcut and the Run values that start it, leaving the pictures,
# settings.ini and the user's files in its folder, a file of the install the user changed,
# and whatever lines added to the record name outside the folder or by wildcard.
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
licences/glintcatcher.txt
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
# The same readme.txt for both packages: true wherever it lies.
check_readme() {
    local readme="$1" package="$2" text
    [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$package: readme.txt does not start with the UTF-8 mark"
    grep -q $'\r$' "$readme" || fail "$package: readme.txt has no CRLF line ends"
    text="$(tr -d '\r' <"$readme")"
    local says
    for says in "Glintcatcher $version " 'Как удалить' 'ни одна горячая клавиша не назначена' \
        'Снимок по сочетанию с Ctrl всегда открывает меню «куда сохранить»' \
        "архив Glintcatcher-$version-portable.zip" "Glintcatcher-$version-setup.exe" \
        'licences\glintcatcher.txt'; do
        grep -qF "$says" <<<"$text" || fail "$package: readme.txt does not say \"$says\":
$text"
    done
    grep -q 'этот архив' <<<"$text" && fail "$package: readme.txt calls itself \"этот архив\""
    return 0
}
check_readme "$unpacked/$top/readme.txt" "the zip"
grep -q 'Jean-loup Gailly' "$unpacked/$top/licences/zlib.txt" || fail "licences/zlib.txt is not zlib's licence"
grep -q 'Sean Barrett' "$unpacked/$top/licences/stb.txt" || fail "licences/stb.txt is not stb's licence"
cmp -s "$unpacked/$top/licences/glintcatcher.txt" "$root/LICENSE" || fail "licences/glintcatcher.txt is not the project's LICENSE"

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

# Folders of the user's own: one with files of the names the installer writes, one with
# a file of another name. Asked nothing, the installer writes into neither (exit code 2).
user_files="readme.txt
help/readme.html
licences/zlib.txt
cap.dat
glintcatcher.exe
uninstall.exe"
for case in "MyFiles:$user_files" "Notes:notes.txt"; do
    mine_win="C:\\users\\${case%%:*}"
    mine="$(unix "$mine_win")"
    while read -r name; do
        mkdir -p "$(dirname "$mine/$name")"
        echo "the user's own $name" >"$mine/$name"
    done <<<"${case#*:}"
    before="$(cd "$mine" && find . | sort && find . -type f -exec cat {} +)"
    wine "$(win "$setup")" /S "/D=$mine_win" </dev/null >"$work/setup-mine.out" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "the silent install into $mine_win, which holds the user's files, ended with $status, not 2"
    [ "$(cd "$mine" && find . | sort && find . -type f -exec cat {} +)" = "$before" ] \
        || fail "the refused install changed $mine_win:
$(cd "$mine" && find . -type f)"
done
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glintcatcher' </dev/null >/dev/null 2>&1 \
    && fail "a refused install left an uninstall entry"

# The lister's exit code says whether anything runs; the name is in what it prints.
gc_running() {
    local names
    names="$(wine "$build/tests/support/gc_session_programs.exe" </dev/null 2>/dev/null)"
    tr -d '\r' <<<"$names" | grep -qx glintcatcher.exe
}
gc_wait_ended() {
    local i
    for i in $(seq 1 100); do
        gc_running || return 0
        sleep 0.2
    done
    return 1
}
wine "$(win "$setup")" /S </dev/null >"$work/setup.out" 2>&1 || fail "the silent install ended with $?"
# Asked nothing, it starts nothing.
gc_running && fail "the silent install without /RUN started Glintcatcher"
installed_win='C:\Program Files\Glintcatcher'
installed="$(unix "$installed_win")"
in_program_files="$(cd "$installed" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)"
[ "$in_program_files" = "$(sort <<<"$files_of_program"$'\n'"uninstall.exe"$'\n'"installed-files.txt")" ] || fail "Program Files\\Glintcatcher holds:
$in_program_files"
cmp -s "$installed/glintcatcher.exe" "$exe" || fail "the installed glintcatcher.exe is not the zip's"
check_readme "$installed/readme.txt" "the installed program"
recorded="$(tr -d '\r' <"$installed/installed-files.txt" | cut -d'|' -f1 | tr '\\' / | sort)"
[ "$recorded" = "$(sort <<<"$files_of_program"$'\n'"uninstall.exe")" ] || fail "installed-files.txt names:
$recorded"
# What identifies a file, as the record has it: its size and SHA-256.
identity() { echo "$(stat -c %s "$1")|$(sha256sum "$1" | cut -c1-64)"; }
while IFS='|' read -r name size hash; do
    file="$installed/$(tr '\\' / <<<"$name")"
    [ "$size|$hash" = "$(identity "$file")" ] || fail "installed-files.txt identifies $name as $size|$hash, not as the installed file $(identity "$file")"
done < <(tr -d '\r' <"$installed/installed-files.txt")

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

# Presses Shift+F7 until FOLDER holds more than COUNT pictures of the pattern.
shoot_until() {
    local folder="$1" pattern="$2" count="$3" i
    for i in $(seq 1 120); do
        [ "$(find "$folder" -maxdepth 1 -name "$pattern" | wc -l)" -gt "$count" ] && return 0
        xdotool key shift+F7 2>/dev/null
        sleep 0.5
    done
    return 1
}

# --- /RUN: installed again, and started as the user in the user's folder ---------------
wine "$(win "$setup")" /S /RUN </dev/null >"$work/setup-run.out" 2>&1 || fail "the silent install with /RUN ended with $?"
asked=""
for i in $(seq 1 100); do
    wine "$ask_exit" </dev/null >/dev/null 2>&1 && asked=1 && break
    sleep 0.2
done
[ -n "$asked" ] || fail "the silent install with /RUN started no Glintcatcher (no window to ask to end)"
gc_wait_ended || fail "the Glintcatcher that /RUN started did not end on \"Выход\""
# It writes settings.ini at exit into the folder it works in.
[ -f "$user_folder/settings.ini" ] || fail "the Glintcatcher that /RUN started wrote no settings.ini in $user_folder_win"
rm -f "$user_folder/settings.ini"

# --- The interactive install: its last page's "Запустить Glintcatcher" is set ------------
# Enter on each page (Установить, Далее, Готово) as a user accepts what it offers; the
# program starts when the last page is left.
wine "$(win "$setup")" </dev/null >"$work/setup-interactive.out" 2>&1 &
interactive=$!
for i in $(seq 1 240); do
    gc_running && break
    kill -0 "$interactive" 2>/dev/null || break
    if [ "$i" -eq 40 ]; then
        # Keys reach Wine through the X focus: one click on the installer's window, as a
        # user would, should 20 s of presses have done nothing.
        DISPLAY="$DISPLAY" xdotool search --name 'Glintcatcher' windowactivate 2>/dev/null \
            || xdotool mousemove 512 384 click 1 2>/dev/null
    fi
    xdotool key Return 2>/dev/null
    sleep 0.5
done
gc_running || fail "the interactive install, its pages left with Enter, started no Glintcatcher"
for i in $(seq 1 100); do
    kill -0 "$interactive" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$interactive" 2>/dev/null && fail "the interactive installer is still open after its last page started the program"
wine "$ask_exit" </dev/null >/dev/null 2>&1 || fail "the Glintcatcher of the installer's last page has no window to ask to end"
gc_wait_ended || fail "the Glintcatcher of the installer's last page did not end on \"Выход\""
[ -f "$user_folder/settings.ini" ] || fail "the Glintcatcher of the installer's last page wrote no settings.ini in $user_folder_win"
rm -f "$user_folder/settings.ini"

# --- Installed again over a running copy -----------------------------------------------
# Files of the user's own put into the program's folder after the install: the folder
# stays the program's, and the uninstall leaves them.
mkdir -p "$installed/help"
echo "the user's own notes" >"$installed/notes.txt"
echo "the user's own page" >"$installed/help/mine.html"
# The copy runs in a folder of its own (neither the shortcut's nor a /dir), saving BMP
# pictures with Shift+F7 as its settings say.
own_folder="$work/своя папка"
mkdir -p "$own_folder"
printf '[SETTINGS]\r\nСнимать весь экран=374\r\nCOMPRESSION_TYPE=0\r\n' | iconv -f UTF-8 -t CP1251 >"$own_folder/settings.ini"
(cd "$own_folder" && exec wine "$installed_win\\glintcatcher.exe" </dev/null >"$work/own.out" 2>&1) &
own=$!
shoot_until "$own_folder" 'img*.BMP' 0 || fail "the installed program started in $own_folder saved no BMP picture"
sleep 2  # every press in flight saved
before_upgrade="$(find "$own_folder" -maxdepth 1 -name 'img*.BMP' | wc -l)"
wine "$(win "$setup")" /S </dev/null >"$work/setup-again.out" 2>&1 || fail "the silent install over the running copy ended with $?"
wait "$own"
grep -q "^TOTAL_PICTURES=$before_upgrade"$'\r'"\?$" <(iconv -f CP1251 -t UTF-8 "$own_folder/settings.ini") \
    || fail "the running copy was not ended as \"Выход\" ends it (TOTAL_PICTURES=$before_upgrade):
$(iconv -f CP1251 -t UTF-8 "$own_folder/settings.ini")"
gc_running || fail "no Glintcatcher runs after the install that ended the running one"
shoot_until "$own_folder" 'img*.BMP' "$before_upgrade" \
    || fail "the Glintcatcher started again after the install saves no BMP picture in $own_folder"
[ -z "$(find "$own_folder" -maxdepth 1 -name 'img*.PNG')" ] || fail "the Glintcatcher started again lost its settings (PNG pictures)"
wine "$ask_exit" </dev/null >/dev/null 2>&1 || fail "the Glintcatcher started again has no window to ask to end"
gc_wait_ended || fail "the Glintcatcher started again did not end on \"Выход\""
grep -q '^Снимать весь экран=374' <(iconv -f CP1251 -t UTF-8 "$own_folder/settings.ini") \
    || fail "settings.ini in $own_folder lost its hotkey after the upgrade"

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

# The Run values that start this program: the user's, as the program writes it, and a
# machine-wide one in the older unquoted form. Both go with the uninstall.
hkcu_run='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run'
hklm_run='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run'
set_run_value() {
    local key="$1" value="$2"
    printf 'REGEDIT4\r\n\r\n[%s]\r\n"Glintcatcher v%s"="%s"\r\n' "$key" "$version" \
        "$(sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$value")" >"$work/run.reg"
    local attempt seen
    # Under load an import now and then reported success without the value showing in
    # the next query: one more try, said in the output, never a silent loop.
    for attempt in 1 2; do
        wine reg import "$(win "$work/run.reg")" </dev/null >"$work/run-reg.log" 2>&1 \
            || fail "cannot set the Run value under $key: $(cat "$work/run-reg.log")"
        seen="$(wine reg query "$key" /v "Glintcatcher v$version" </dev/null 2>&1 | tr -d '\r')"
        grep -qF "$value" <<<"$seen" && return 0
        [ "$attempt" = 1 ] && echo "[package] the Run value under $key did not show after its import (the query said: $seen); trying once more in 2 s"
        sleep 2
    done
    fail "the Run value under $key was not set for the test; the query said: $seen"
}
run_value_there() { wine reg query "$1" /v "Glintcatcher v$version" </dev/null >/dev/null 2>&1; }
set_run_value "$hkcu_run" "\"$installed_win\\glintcatcher.exe\" /dir \"$user_folder_win\""
set_run_value "$hklm_run" "$installed_win\\glintcatcher.exe /dir \"$user_folder_win\""

# --- The silent uninstaller, while the program runs -----------------------------------
# The record as someone may have edited it: lines that name files outside the folder
# (with what identifies them, too), by wildcard, by drive or root, a stream. And a file of
# the install the user rewrote (of the same size): all of them stay, with a picture of the
# user's own in the folder.
victim="$(unix "C:\\Program Files\\victim.txt")"
beside="$(unix "C:\\Program Files\\beside.txt")"
at_root="$(unix 'C:\x.txt')"
for file in "$victim" "$beside" "$at_root" "$installed/picture.png" "$installed/a"; do
    echo "the user's own $(basename "$file")" >"$file"
done
printf '%s\r\n' "..\\victim.txt|$(identity "$victim")" '..\victim.txt' '*.png' '..\*.txt' \
    "C:\\x.txt|$(identity "$at_root")" "\\x.txt|$(identity "$at_root")" 'a:b' \
    >>"$installed/installed-files.txt"
sed -i '1,3s/Glintcatcher/GLINTCATCHER/' "$installed/readme.txt"
cmp -s "$installed/readme.txt" "$unpacked/$top/readme.txt" && fail "the test did not change readme.txt"
rewritten="$(cat "$installed/readme.txt")"
wine "$installed_win\\uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the silent uninstall ended with $?"
# It goes on from a copy of itself in the temporary folder.
uninstalled() {
    local i
    for i in $(seq 1 300); do
        [ -e "$installed/uninstall.exe" ] || [ -e "$link" ] \
            || wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
uninstalled || fail "the uninstall did not end within 30 s"
left="$(cd "$installed" 2>/dev/null && find . | sort)"
[ "$left" = "$(printf '.\n./a\n./help\n./help/mine.html\n./notes.txt\n./picture.png\n./readme.txt')" ] || fail "Program Files\\Glintcatcher holds after the uninstall, instead of the user's files alone:
$left"
[ "$(cat "$installed/readme.txt")" = "$rewritten" ] || fail "the uninstall changed the readme.txt the user rewrote"
for file in "$victim" "$beside" "$at_root" "$installed/picture.png" "$installed/a"; do
    [ "$(cat "$file" 2>/dev/null)" = "the user's own $(basename "$file")" ] || fail "the uninstall removed or changed $file, which an edited record named"
done
[ "$(cat "$installed/notes.txt")" = "the user's own notes" ] || fail "the uninstall changed the user's notes.txt"
[ -e "$link" ] && fail "the Start-menu shortcut is still there after the uninstall"
wine "$ask_exit" </dev/null >/dev/null 2>&1 && fail "Glintcatcher still runs after the uninstall"
run_value_there "$hkcu_run" && fail "the user's Run value that starts the program is still there"
run_value_there "$hklm_run" && fail "the machine-wide Run value that starts the program is still there"
[ "$(pictures)" -eq "$saved" ] || fail "the uninstall left $(pictures) pictures of the $saved taken"
ini="$(iconv -f CP1251 -t UTF-8 "$user_folder/settings.ini")" || fail "settings.ini is gone from $user_folder_win"
grep -q "^TOTAL_PICTURES=$saved"$'\r'"\?$" <<<"$ini" \
    || fail "settings.ini was not written as \"Выход\" writes it (TOTAL_PICTURES=$saved after $saved pictures):
$ini"
grep -q '^Снимать весь экран=374' <<<"$ini" || fail "settings.ini lost its hotkey:
$ini"
grep -q $'^PATH_TEMPLATE=\r$' <<<"$ini" || fail "the installed program wrote a template nobody set:
$ini"

# --- Run values of other programs stay ---------------------------------------------------
rm -f "$victim" "$beside" "$at_root"
# Installed again; the Run values name a portable copy elsewhere, and a file whose name
# begins with the program's.
rm -rf "$installed"
wine "$(win "$setup")" /S </dev/null >"$work/setup-last.out" 2>&1 || fail "the last silent install ended with $?"
portable_value="\"C:\\Portable\\glintcatcher.exe\" /dir \"C:\\Portable\""
longer_value="$installed_win\\glintcatcher.exe.old /dir \"$user_folder_win\""
set_run_value "$hkcu_run" "$portable_value"
set_run_value "$hklm_run" "$longer_value"
wine "$installed_win\\uninstall.exe" /S </dev/null >"$work/uninstall-last.out" 2>&1 || fail "the last silent uninstall ended with $?"
uninstalled || fail "the last uninstall did not end within 30 s"
[ -e "$installed" ] && fail "Program Files\\Glintcatcher, with nothing of the user's, is still there after the uninstall:
$(cd "$installed" && find .)"
for key in "$hkcu_run:$portable_value" "$hklm_run:$longer_value"; do
    wine reg query "${key%%:*}" /v "Glintcatcher v$version" </dev/null 2>/dev/null | grep -qF "${key#*:}" \
        || fail "the uninstall removed the Run value ${key#*:} under ${key%%:*}, which starts another program"
done
echo "package: zip and installer of $version; refused for the user's folders, installed, installed again over a running copy, started from its shortcut ($saved pictures), uninstalled"
