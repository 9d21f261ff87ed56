#!/usr/bin/env bash
# Builds and runs the capture benchmark under Wine on its screens, each in a session of
# its own: the busy screen at 1920x1080 (a swirled gradient with blurred noise shown over
# the whole Wine desktop), the windows desktop at 1920x1080 (Wine's own programs open,
# Notepad in front with a long text), the text screen (the same programs, Notepad filling
# most of the screen), the dark desktop (the windows desktop in a dark colour scheme set
# through the registry's colours), the wallpaper desktop (three windows over a photograph
# shown as a wallpaper), the web page (a page of text and photographs rendered by headless
# Chromium where it is installed, else laid out by ImageMagick, shown over the whole
# screen) and the plain desktop at 1024x768. All but the
# plain desktop run on all cores and then pinned to two (the whole session: X server,
# wineserver, the program and scrot), with scrot capturing the same X screen between the
# program's rounds. The scene "monitors" is the windows desktop on the primary monitor of
# the tests' world of three monitors (tests/support/monitor_world): the whole desktop is
# then the 4224x1380 virtual screen, beside scrot's capture of the same X screen. At the
# end a table of every PNG: colours, bytes on each core count, sizes beside ImageMagick's
# defaults, zopflipng, optipng -o2 and scrot, times beside scrot and the floor. Figures
# only; nothing is asserted.
#
#     bench/run.sh [busy] [windows] [text] [dark] [wallpaper] [page] [plain] [monitors]
#                                                                  (default: all of them)
#
# GC_BENCH_TWO_CORES names the two cores of the pinned runs (default: the last two this
# shell may use); GC_BENCH_PNG_ONLY=1 leaves out the other formats.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/prepare.sh"
source "$root/tests/support/monitor_world/monitor_world.sh"
trap 'gc_session_stop; gc_world_stop' EXIT

scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(busy windows text dark wallpaper page plain monitors)
extra=()
[ "${GC_BENCH_PNG_ONLY:-0}" = 1 ] && extra=(--png-only 1)

bench_dir="$build/bench-files"
rm -rf "$bench_dir"
mkdir -p "$bench_dir"
busy="$bench_dir/busy.bmp"
# 24-bit BMP, which LoadImage reads.
convert -size 1920x1080 gradient:'#1040c0'-'#f0a020' -swirl 540 \
    \( -size 1920x1080 xc:gray50 +noise Random -blur 0x3.5 \) -compose overlay -composite \
    -type TrueColor BMP3:"$busy" || exit 1
# Notepad's text: a licence every Debian system has, with Windows line ends.
text="$bench_dir/text.txt"
sed 's/$/\r/' /usr/share/common-licenses/GPL-3 >"$text" || exit 1
# Photographs of mate-backgrounds: one as the wallpaper, four in the web page.
photos=/usr/share/backgrounds/mate/nature
wallpaper="$bench_dir/wallpaper.bmp"
convert "$photos/Storm.jpg" -resize 1920x1080^ -gravity center -extent 1920x1080 -type TrueColor BMP3:"$wallpaper" || exit 1
# The web page: headings, paragraphs of the licence's text in two columns and a sidebar,
# photographs between them, rendered by Chromium at 1920x1080.
page="$bench_dir/page.bmp"
python3 - "$bench_dir/page.html" "$photos" <<'PAGE' || exit 1
import html, sys
out, photos = sys.argv[1], sys.argv[2]
words = open("/usr/share/common-licenses/GPL-3").read().split()
def text(start, count):
    return html.escape(" ".join(words[start:start + count]))
body = f"""<!doctype html><html><head><meta charset="utf-8"><style>
body {{ margin: 0; font: 15px/1.45 'DejaVu Sans', sans-serif; color: #222; background: #fff; }}
header {{ background: #1d3557; color: #fff; padding: 14px 40px; font-size: 26px; }}
nav {{ background: #e9ecef; padding: 8px 40px; font-size: 14px; }} nav a {{ margin-right: 24px; color: #1d3557; }}
main {{ display: flex; padding: 18px 40px; gap: 32px; }}
article {{ flex: 3; }} aside {{ flex: 1; background: #f6f6f6; padding: 12px; font-size: 13px; }}
h1 {{ font-size: 30px; margin: 4px 0 10px; }} h2 {{ font-size: 20px; margin: 14px 0 6px; }}
.row {{ display: flex; gap: 24px; }} .row p {{ flex: 1; margin: 0 0 10px; }}
img {{ display: block; object-fit: cover; }}
</style></head><body>
<header>The Daily Licence</header>
<nav><a href="#">News</a><a href="#">Software</a><a href="#">Freedom</a><a href="#">Photography</a><a href="#">About</a></nav>
<main><article>
<h1>{text(0, 8)}</h1>
<img src="{photos}/Dune.jpg" style="width:100%;height:330px">
<div class="row"><p>{text(10, 120)}</p><p>{text(130, 120)}</p></div>
<h2>{text(250, 6)}</h2>
<div class="row"><img src="{photos}/TwoWings.jpg" style="width:420px;height:260px"><p>{text(260, 170)}</p></div>
<div class="row"><p>{text(430, 160)}</p><p>{text(590, 160)}</p></div>
</article><aside>
<h2>{text(750, 4)}</h2><img src="{photos}/LadyBird.jpg" style="width:100%;height:200px">
<p>{text(760, 90)}</p><img src="{photos}/GreenMeadow.jpg" style="width:100%;height:160px"><p>{text(850, 80)}</p>
</aside></main></body></html>"""
open(out, "w").write(body)
PAGE
if command -v chromium >/dev/null; then
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1920,1080 \
        --screenshot="$bench_dir/page.png" "file://$bench_dir/page.html" >"$bench_dir/chromium.log" 2>&1 || exit 1
    echo "the web page: rendered by $(chromium --version 2>/dev/null)"
else
    # No browser (setup.sh installs none): a page of the same parts laid out by ImageMagick,
    # the licence's text in columns beside and under the photographs.
    words() { tr -s ' \n' ' ' </usr/share/common-licenses/GPL-3 | cut -d' ' -f"$1"; }
    convert -size 1920x1080 xc:white \
        \( -size 1920x56 xc:'#1d3557' -fill white -font DejaVu-Sans -pointsize 26 -annotate +40+38 'The Daily Licence' \) -geometry +0+0 -composite \
        \( "$photos/Dune.jpg" -resize 1380x330^ -gravity center -extent 1380x330 \) -gravity northwest -geometry +40+120 -composite \
        \( -size 660x260 -background white -fill '#222' -font DejaVu-Sans -pointsize 15 caption:"$(words 10-130)" \) -geometry +40+470 -composite \
        \( -size 660x260 -background white -fill '#222' -font DejaVu-Sans -pointsize 15 caption:"$(words 130-250)" \) -geometry +760+470 -composite \
        \( "$photos/TwoWings.jpg" -resize 420x260^ -gravity center -extent 420x260 \) -gravity northwest -geometry +40+760 -composite \
        \( -size 930x300 -background white -fill '#222' -font DejaVu-Sans -pointsize 15 caption:"$(words 260-430)" \) -geometry +490+760 -composite \
        \( "$photos/LadyBird.jpg" -resize 420x200^ -gravity center -extent 420x200 \) -gravity northwest -geometry +1460+120 -composite \
        \( -size 420x300 -background '#f6f6f6' -fill '#222' -font DejaVu-Sans -pointsize 13 caption:"$(words 760-850)" \) -geometry +1460+340 -composite \
        \( "$photos/GreenMeadow.jpg" -resize 420x160^ -gravity center -extent 420x160 \) -gravity northwest -geometry +1460+660 -composite \
        "$bench_dir/page.png" || exit 1
    echo "the web page: no Chromium here, laid out by ImageMagick instead"
fi
convert "$bench_dir/page.png" -type TrueColor BMP3:"$page" || exit 1

all_cores="$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0)))))')"
two_cores="${GC_BENCH_TWO_CORES:-$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[-2:])))')}"

# run CORES SIZE LABEL ARGS...: everything the session starts inherits the cores.
run() {
    local cores="$1" size="$2" label="$3"; shift 3
    taskset -pc "$cores" $$ >/dev/null || exit 1
    rm -rf "$build/bench-session"
    gc_session_start "$build/bench-session" new "$size" || exit 1
    gc_session_wait_desktop "$wait_shell" || exit 1
    echo "== $label, $size, cores $cores"
    wine "$build/bench/bench_capture.exe" "$@" "${extra[@]}" | tee -a "$bench_dir/output.txt"
    gc_session_stop
    taskset -pc "$all_cores" $$ >/dev/null
}

# run_world LABEL ARGS...: the same in the world of three monitors, on all cores.
run_world() {
    local label="$1"; shift
    rm -rf "$build/bench-world"
    mkdir -p "$build/bench-world"
    export WINEPREFIX="$build/bench-world/prefix" WINEDEBUG=-all WINEARCH=win64 LC_ALL=ru_RU.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml="
    gc_world_start "$build/bench-world" 96 || exit 1
    echo "== $label, cores $all_cores"
    wine "$build/bench/bench_capture.exe" "$@" "${extra[@]}" | tee -a "$bench_dir/output.txt"
    gc_world_stop
}

# Wine's drive Z: is the Unix root.
for scene in "${scenes[@]}"; do
    case "$scene" in
    busy | windows | text | dark | wallpaper | page)
        case "$scene" in
        busy) screen=(--picture "Z:${busy//\//\\}"); label="busy screen" ;;
        windows) screen=(--windows "Z:${text//\//\\}"); label="windows desktop" ;;
        text) screen=(--text "Z:${text//\//\\}"); label="text screen" ;;
        dark) screen=(--dark 1 --windows "Z:${text//\//\\}"); label="dark desktop" ;;
        wallpaper) screen=(--wallpaper "Z:${wallpaper//\//\\}" --windows "Z:${text//\//\\}"); label="wallpaper desktop" ;;
        page) screen=(--picture "Z:${page//\//\\}"); label="web page" ;;
        esac
        screen+=(--scene "$scene")
        # scrot's pictures and the reference PNGs stay in the folder of each run.
        mkdir -p "$bench_dir/$scene-all" "$bench_dir/$scene-two"
        run "$all_cores" 1920x1080 "$label" "${screen[@]}" --scrot "$bench_dir/$scene-all"
        run "$two_cores" 1920x1080 "$label" "${screen[@]}" --scrot "$bench_dir/$scene-two"
        ;;
    plain) run "$all_cores" 1024x768 "plain desktop" ;;
    monitors)
        mkdir -p "$bench_dir/monitors"
        run_world "three monitors, windows desktop on the primary one" --windows "Z:${text//\//\\}" \
            --scene monitors --scrot "$bench_dir/monitors"
        ;;
    *) echo "unknown scene $scene (busy, windows, text, dark, wallpaper, page, plain or monitors)" >&2; exit 2 ;;
    esac
done

# The table of every PNG, from the summary lines of the runs.
python3 - "$bench_dir/output.txt" "$bench_dir" <<'TABLE'
import subprocess
import sys
runs = {}
order = []
threads = {}
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("THREADS|"):
        scene, cores, same, sizes = line.strip().split("|")[1:]
        threads.setdefault(scene, []).append(same)
        continue
    if not line.startswith("SUMMARY|"):
        continue
    scene, cores, colours, size, ms, scrot_ms, scrot_size, floor_ms, libpng, zopfli, optipng = line.strip().split("|")[1:]
    if scene not in runs:
        runs[scene] = []
        order.append(scene)
    runs[scene].append(dict(cores=int(cores), colours=int(colours), size=int(size), ms=float(ms), scrot_ms=float(scrot_ms),
                            scrot_size=int(scrot_size), floor_ms=float(floor_ms), libpng=int(libpng), zopfli=int(zopfli),
                            optipng=int(optipng)))
def ratio(a, b):
    return f"x {a / b:.2f}" if b > 0 else "-"
print()
print("| scene | colours | our bytes, by cores | same file / same bytes on 1-15 threads | beside ImageMagick / zopflipng / optipng / scrot "
      "| time by cores (beside scrot, beside the floor) | floor | scrot beside the floor |")
print("|---|---|---|---|---|---|---|---|")
for scene in order:
    r = runs[scene]
    first = r[0]
    sizes = ", ".join(f"{x['size']:,} ({x['cores']})" for x in r)
    files = [f"{sys.argv[2]}/{scene}-{k}/ours.png" for k in ("all", "two")]
    try:
        same = "yes" if open(files[0], "rb").read() == open(files[1], "rb").read() else "NO"
        if same == "NO":
            # Two sessions may show different screens (a free disk space, a window's
            # place); the encoder's own check below takes the same pixels.
            seen = subprocess.run(["compare", "-metric", "AE", files[0], files[1], "null:"], capture_output=True, text=True)
            differing = seen.stderr.strip().split(" ")[0]
            if differing not in ("", "0"):
                same = f"screens differ ({int(float(differing)):,} px)"
    except (OSError, ValueError):
        same = "yes" if len({x["size"] for x in r}) == 1 else "NO"
    same += " / " + ("yes" if threads.get(scene) and all(t == "same" for t in threads[scene]) else "NO")
    beside = " / ".join(ratio(first["size"], first[k]) for k in ("libpng", "zopfli", "optipng", "scrot_size"))
    times = ", ".join(f"{x['ms']:.1f} ms ({x['cores']}: {ratio(x['ms'], x['scrot_ms'])}, {ratio(x['ms'], x['floor_ms'])})" for x in r)
    floors = ", ".join(f"{x['floor_ms']:.1f} ms" for x in r)
    scrots = ", ".join(ratio(x["scrot_ms"], x["floor_ms"]) for x in r)
    print(f"| {scene} | {first['colours']:,} | {sizes} | {same} | {beside} | {times} | {floors} | {scrots} |")
TABLE
