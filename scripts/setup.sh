#!/usr/bin/env bash
# Installs what building and running Glintcatcher needs on Debian, only what is missing:
# the mingw-w64 cross compiler (posix threads), CMake, GoogleTest sources, zlib for mingw-w64
# and the stb image writer, ImageMagick, pngcheck, scrot, zopfli and optipng, the
# benchmark's photographs, Wine 8 (64-bit),
# Xvfb, Xorg's dummy driver, xrandr and trayer (the world of three monitors), xdotool, NSIS (the installer of scripts/package.sh), the GStreamer plugins that
# Wine's DirectShow renders media with, fonts, and the ru_RU.UTF-8 locale through which Wine
# converts Cyrillic names and arguments.
set -euo pipefail

packages=(
    cmake make python3
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    googletest
    # The picture encoders: zlib built for mingw-w64 (static) and the stb image writer.
    libz-mingw-w64-dev libstb-dev
    # The tests' independent image decoder and PNG checker; scrot, the benchmark's
    # reference capture.
    imagemagick pngcheck scrot
    # zopflipng: the benchmark's PNG of the same picture at the practical deflate limit;
    # optipng, another reference writer.
    zopfli optipng
    # The benchmark's photographs (a wallpaper, the pictures of a web page). Not Chromium,
    # which renders the benchmark's page when it is there: with a browser on the machine
    # the end-to-end test of a guide that no browser shows has nothing to test.
    mate-backgrounds
    wine wine64 libwine
    # The X libraries Wine's display driver loads when present (input, cursors, RandR).
    libxrender1 libxrandr2 libxcursor1 libxi6 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
    xvfb xauth x11-utils
    # The tests' world of three monitors: an Xorg server of the dummy driver whose RandR
    # outputs xrandr lays out, and an XEmbed notification area for the program's icon.
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils trayer
    # X-level input: key presses for the test of scripts/run.sh, the pointer for the
    # end-to-end tests (started natively from Wine).
    xdotool
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    # The installer of scripts/package.sh (makensis with its 64-bit stubs).
    nsis
    fonts-wine fonts-dejavu-core fonts-liberation
    locales
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
    echo "[setup] installing: ${missing[*]}" >&2
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    echo "[setup] generating the ru_RU.UTF-8 locale" >&2
    as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
