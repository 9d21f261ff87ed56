# Wine session of the project: an X display, a Wine prefix of our own, a persistent
# wineserver and a virtual desktop of fixed size with a taskbar. Sourced by run.sh and
# test.sh (bash).
#
#   gc_session_start SESSION_DIR [new|auto] [WIDTHxHEIGHT]
#       new:  always a new headless Xvfb display (tests)
#       auto: the user's $DISPLAY when there is one, otherwise a new Xvfb display
#       Exports WINEPREFIX, DISPLAY, WINEDEBUG, WINEDLLOVERRIDES, WINEARCH, LC_ALL.
#   gc_session_environment PREFIX            exports the Wine variables but DISPLAY
#   gc_session_end_left SESSION_DIR          ends what an earlier session (or world of
#                                            monitors) in the folder left running
#   gc_session_wait_desktop WAIT_SHELL_EXE   waits for the desktop's taskbar
#   gc_session_stop                          ends everything gc_session_start started
#   gc_session_others PROGRAMS_EXE           prints the programs other than the session's
#                                            own that run in it; false when there are none
#   gc_session_leave                         forgets the session, leaving it running
#
# Every process started here is ended by its process id (and our prefix's wineserver
# with wineserver -k), never by name.

GC_SESSION_PIDS=()
GC_SESSION_DIR=""
GC_SESSION_XVFB=""

gc_session_log() { printf '[wine-session] %s\n' "$*" >&2; }
# A failure with what its log says, not only where the log is (the folder may be gone
# by the time anyone looks).
gc_session_log_file() {
    local message="$1" file="$2"
    gc_session_log "$message ($file):"
    if [ -s "$file" ]; then sed 's/^/    /' "$file" >&2; else echo "    (the log is empty)" >&2; fi
}

# Whether the process runs: one that has ended counts as ended even before its parent
# (init, for a process whose script has gone) has reaped it.
gc_session_running() {
    local state
    state="$(sed -n 's/^[0-9]* (.*) \(.\) .*/\1/p' "/proc/$1/stat" 2>/dev/null)"
    [ -n "$state" ] && [ "$state" != Z ]
}

# Waits, at most $2 seconds, until the wineserver of the prefix in $1 has ended; false,
# and says so, when it is still there.
gc_session_wait_server_gone() {
    local prefix="$1" seconds="$2"
    [ -d "$prefix" ] || return 0
    WINEPREFIX="$prefix" timeout "$seconds" wineserver -w 2>/dev/null
    [ $? -ne 124 ] && return 0
    gc_session_log "the wineserver of the previous session in $prefix did not end within $seconds s"
    return 1
}

# Ends what an earlier session in the folder left running (a run.sh that left its session
# to other programs): its wineserver with everything in it, then the processes it
# recorded (X servers, the desktop, the tray of a world of monitors), by process id,
# each only if it still is the program that was recorded.
gc_session_end_left() {
    local dir="$1" pid cmdline ended=() i
    if [ -f "$dir/prefix/system.reg" ]; then
        WINEPREFIX="$dir/prefix" wineserver -k 2>/dev/null
        gc_session_wait_server_gone "$dir/prefix" 30 || return 1
    fi
    [ -f "$dir/pids" ] || return 0
    for pid in $(cat "$dir/pids"); do
        # A process that has ended has no cmdline: the redirect fails, quietly (its
        # 2>/dev/null comes first, or the shell's message goes to the terminal).
        cmdline="$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
        case "$cmdline" in
        Xvfb\ * | Xorg\ * | trayer\ * | *explorer.exe*)
            gc_session_log "ending process $pid of the earlier session ($(cut -c1-40 <<<"$cmdline"))"
            kill "$pid" 2>/dev/null && ended+=("$pid")
            ;;
        esac
    done
    rm -f "$dir/pids"
    for pid in ${ended[@]+"${ended[@]}"}; do
        for i in $(seq 1 100); do
            gc_session_running "$pid" || break
            sleep 0.1
        done
        if gc_session_running "$pid"; then
            gc_session_log "process $pid of the earlier session did not end within 10 s"
            return 1
        fi
    done
    return 0
}

gc_session_environment() {
    export WINEPREFIX="$1"
    export WINEDEBUG=-all
    export WINEARCH=win64
    # No Mono or Gecko installers: the program needs neither.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # Code page 1251 and Russian system messages, as the program's users have.
    export LC_ALL=ru_RU.UTF-8
}

gc_session_start() {
    local dir="$1" mode="${2:-new}" size="${3:-1024x768}"
    GC_SESSION_DIR="$dir"
    mkdir -p "$dir"
    # Before anything of this session: a Wine program started while the earlier
    # session's wineserver is still ending fails.
    gc_session_end_left "$dir" || return 1
    gc_session_environment "$dir/prefix"

    if [ "$mode" = auto ] && [ -n "${DISPLAY:-}" ]; then
        gc_session_log "using your display $DISPLAY"
    else
        gc_session_start_xvfb "$size" || return 1
    fi

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        gc_session_log "creating Wine prefix $WINEPREFIX"
        # Output to a file: a process inheriting a pipe here would keep it open.
        wineboot -i >"$dir/wineboot.log" 2>&1 </dev/null || { gc_session_log_file "wineboot failed" "$dir/wineboot.log"; return 1; }
        wineserver -w
    fi
    gc_session_configure_prefix "$size" "$mode" || return 1
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null

    # A persistent server: each later process starts in milliseconds.
    wineserver -p
    # The desktop first, with its output going nowhere, so that no later program's
    # pipes are inherited by it; in a session of its own, like the X server, so that a
    # Ctrl-C in the terminal does not take it away under a program that is still ending.
    setsid wine explorer.exe "/desktop=Default,$size" </dev/null >/dev/null 2>&1 &
    GC_SESSION_PIDS+=($!)
    echo "$!" >>"$dir/pids"
}

gc_session_start_xvfb() {
    local size="$1"
    command -v Xvfb >/dev/null || { gc_session_log "Xvfb is not installed"; return 1; }
    local fdfile="$GC_SESSION_DIR/xvfb-display"
    rm -f "$fdfile"
    # The screen has the desktop's size: the X pointer starts at the screen's centre,
    # and Wine moves it only while it lies inside the desktop window.
    setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fdfile" </dev/null >"$GC_SESSION_DIR/xvfb.log" 2>&1 &
    GC_SESSION_XVFB=$!
    echo "$GC_SESSION_XVFB" >>"$GC_SESSION_DIR/pids"
    local i
    for i in $(seq 1 100); do
        if [ -s "$fdfile" ]; then
            export DISPLAY=":$(head -n1 "$fdfile")"
            gc_session_log "started Xvfb on $DISPLAY (pid $GC_SESSION_XVFB)"
            return 0
        fi
        kill -0 "$GC_SESSION_XVFB" 2>/dev/null || break
        sleep 0.1
    done
    gc_session_log_file "Xvfb did not start" "$GC_SESSION_DIR/xvfb.log"
    return 1
}

gc_session_configure_prefix() {
    local size="$1" mode="$2" reg="$GC_SESSION_DIR/session.reg"
    # A virtual desktop of fixed size gives a deterministic screen and a taskbar with a
    # notification area; no crash dialog may wait for a click in a headless run. Without
    # Gecko nothing names .html files, so the program's guide would not open: they go to
    # winebrowser, which hands them to the desktop's browser.
    cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="$size"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CLASSES_ROOT\\.html]
@="htmlfile"
REG
    # A test session starts no debugger for a crash: winedbg --auto ends the crashed
    # process with exit code 0, which reads as a clean end, and on a busy machine it was
    # seen to hang for minutes holding the test's output open. Without one, the process
    # ends with its exception code, and Wine's one line about the fault stays in the output.
    # Nor does it open a web page with whatever browser the machine has (xdg-open comes
    # with many packages, and winebrowser reports its start as the page shown): the
    # browser it names cannot be started, so a test gets the same world on any machine,
    # and one that needs a browser sets its own.
    if [ "$mode" = new ]; then
        cat >>"$reg" <<REG

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]
"Debugger"="cmd.exe /c exit"
"Auto"="1"

[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]
"Browsers"="\\"$GC_SESSION_DIR/no-browser\\""
REG
    fi
    local log="$GC_SESSION_DIR/reg.log"
    gc_session_import "$reg" "$log" && return 0
    # Seen on a busy machine when the import raced a wineserver that was still ending:
    # once more, after the server it met is gone, and said.
    gc_session_log_file "registry import failed; trying once more in 2 s" "$log"
    sleep 2
    gc_session_wait_server_gone "$WINEPREFIX" 30 || return 1
    gc_session_import "$reg" "$log" && return 0
    gc_session_log_file "registry import failed again" "$log"
    return 1
}

gc_session_import() {
    local reg="$1" log="$2" status
    wine reg import "$(winepath -w "$reg" 2>/dev/null)" >"$log" 2>&1 </dev/null
    status=$?
    [ "$status" -eq 0 ] && return 0
    echo "(wine reg import ended with exit code $status)" >>"$log"
    return 1
}

gc_session_wait_desktop() {
    local waiter="$1"
    if ! wine "$waiter" 60 </dev/null >/dev/null 2>&1; then
        gc_session_log "the Wine desktop did not come up"
        return 1
    fi
}

gc_session_stop() {
    [ -n "$GC_SESSION_DIR" ] || return 0
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null
        # Gone before the script ends, so that a start right after it meets no server
        # that is still ending.
        gc_session_wait_server_gone "$WINEPREFIX" 30
    fi
    local pid
    for pid in "${GC_SESSION_PIDS[@]}" $GC_SESSION_XVFB; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${GC_SESSION_PIDS[@]}" $GC_SESSION_XVFB; do
        wait "$pid" 2>/dev/null
    done
    rm -f "$GC_SESSION_DIR/pids"
    GC_SESSION_PIDS=()
    GC_SESSION_XVFB=""
    GC_SESSION_DIR=""
}

gc_session_others() {
    local lister="$1" list="$GC_SESSION_DIR/programs" names status
    # Into a file: a process it might start would keep a pipe open.
    wine "$lister" </dev/null >"$list" 2>/dev/null
    status=$?
    names="$(tr -d '\r' <"$list")"
    # 1: some run (and are named); 0 none; anything else, the session cannot tell.
    [ "$status" -eq 1 ] && [ -n "$names" ] || return 1
    printf '%s\n' "$names"
}

gc_session_leave() {
    # The pids file stays: it names what the session started.
    GC_SESSION_PIDS=()
    GC_SESSION_XVFB=""
    GC_SESSION_DIR=""
}
