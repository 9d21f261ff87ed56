# The tests' world of three monitors, sourced by scripts/test.sh and bench/run.sh (bash).
# Wine reports several monitors only without its virtual desktop, on an X server whose
# RandR outputs are laid out: Xorg with the dummy driver (xorg.conf beside this file),
# three outputs placed with xrandr, and trayer as the notification area.
#
#   X root (4224x1380)               Windows (the primary monitor at 0,0)
#   DUMMY1 1280x1024 at (0,0)        (-1280,-300)-(0,724)
#   DUMMY0 1920x1080 at (1280,300)   (0,0)-(1920,1080), primary
#   DUMMY2 1024x768  at (3200,0)     (1920,-300)-(2944,468)
#   virtual screen x=-1280 y=-300 4224x1380; X root = Windows + (1280,300)
#
#   gc_world_start DIR [DPI]   Xorg, layout, trayer, a persistent wineserver on the prefix
#                              $WINEPREFIX (made when missing) without a virtual desktop;
#                              DPI (default 96) goes into the prefix as LogPixels.
#                              Exports DISPLAY; the Wine variables must be set before.
#   gc_world_stop              ends what gc_world_start started, by process id
#
# Everything is ended by its process id (the prefix's wineserver with wineserver -k).

GC_WORLD_PIDS=()
GC_WORLD_DIR=""

gc_world_log() { printf '[monitor-world] %s\n' "$*" >&2; }

gc_world_free_display() {
    local n=70
    while [ "$n" -lt 400 ]; do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo "$n"; return 0; fi
        n=$((n + 1))
    done
    return 1
}

gc_world_layout() {
    xrandr --addmode DUMMY1 1280x1024 &&
    xrandr --addmode DUMMY2 1024x768 &&
    xrandr --fb 4224x1380 \
        --output DUMMY0 --mode 1920x1080 --pos 1280x300 --primary \
        --output DUMMY1 --mode 1280x1024 --pos 0x0 \
        --output DUMMY2 --mode 1024x768 --pos 3200x0
}

gc_world_start() {
    local dir="$1" dpi="${2:-96}" here
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    GC_WORLD_DIR="$dir"
    mkdir -p "$dir/xorg.conf.d"  # empty: keeps the system's snippets out
    local n attempt
    # Another session may take the same number between the look and the start.
    for attempt in 1 2 3 4 5; do
        n="$(gc_world_free_display)" || { gc_world_log "no free display"; return 1; }
        setsid Xorg ":$n" -config "$here/xorg.conf" -configdir "$dir/xorg.conf.d" -logfile "$dir/Xorg.log" \
            -nolisten tcp -noreset -novtswitch -sharevts </dev/null >"$dir/Xorg.out" 2>&1 &
        local xpid=$!
        export DISPLAY=":$n"
        local i
        for i in $(seq 1 100); do
            xdpyinfo >/dev/null 2>&1 && break
            kill -0 "$xpid" 2>/dev/null || break
            sleep 0.1
        done
        if xdpyinfo >/dev/null 2>&1 && kill -0 "$xpid" 2>/dev/null; then
            GC_WORLD_PIDS+=("$xpid")
            echo "$xpid" >>"$dir/pids"
            break
        fi
        kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
        xpid=""
    done
    [ -n "${xpid:-}" ] || { gc_world_log "Xorg did not start, see $dir/Xorg.log"; return 1; }
    gc_world_layout >"$dir/xrandr.log" 2>&1 || { gc_world_log "xrandr failed, see $dir/xrandr.log"; return 1; }
    gc_world_log "Xorg on $DISPLAY (pid $xpid): $(xrandr --listmonitors | tail -n +2 | awk '{print $3}' | tr '\n' ' ')"
    # The notification area: an XEmbed tray along the primary monitor's bottom.
    setsid trayer --edge bottom --align right --widthtype pixel --width 200 --height 32 --monitor primary \
        --SetDockType true --transparent false --tint 0x808080 </dev/null >"$dir/trayer.log" 2>&1 &
    GC_WORLD_PIDS+=($!)
    echo "$!" >>"$dir/pids"

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >"$dir/wineboot.log" 2>&1 </dev/null || { gc_world_log "wineboot failed"; return 1; }
        wineserver -w
    fi
    # No virtual desktop (it always reports one monitor) and no forced Xinerama; the
    # system DPI as asked.
    local reg="$dir/world.reg"
    cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"=-

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"UseXRandR"=-

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$(printf '%08x' "$dpi")

[HKEY_CURRENT_CONFIG\\Software\\Fonts]
"LogPixels"=dword:$(printf '%08x' "$dpi")
REG
    wine reg import "$(winepath -w "$reg" 2>/dev/null)" >"$dir/reg.log" 2>&1 </dev/null \
        || { gc_world_log "registry import failed, see $dir/reg.log"; return 1; }
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    # A persistent server: each later process starts in milliseconds. The first program
    # starts Wine's desktop process (which hosts the notification icons) with the new
    # settings; its output goes nowhere, so that no pipe of a later program is inherited.
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    gc_world_log "prefix $WINEPREFIX at $dpi DPI"
}

gc_world_stop() {
    [ -n "$GC_WORLD_DIR" ] || return 0
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null; fi
    local pid
    for pid in "${GC_WORLD_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${GC_WORLD_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    rm -f "$GC_WORLD_DIR/pids"
    GC_WORLD_PIDS=()
    GC_WORLD_DIR=""
}
