// What every copy from the screen shares: the raster operation, the rectangle around all
// monitors and the header of the 32-bit pixels read back. Header-only, shared by every
// folder.
#pragma once
#include <windows.h>

// CAPTUREBLT takes layered windows in as well.
constexpr DWORD screenCopyRop = SRCCOPY | CAPTUREBLT;  // 0x40CC0020

// The virtual screen: the rectangle around every monitor, in screen coordinates; its
// top-left corner may lie at negative coordinates. Read anew each time, since monitors
// come and go.
inline RECT VirtualScreen() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The header of 32-bit pixels 0x00RRGGBB, rows top-down.
inline BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
