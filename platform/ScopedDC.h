// A device context taken for one scope (GetDC, GetWindowDC) and released when the scope
// ends. Header-only, shared by every folder.
#pragma once
#include <windows.h>

class ScopedDC {
public:
    // Takes over dc, which GetDC or GetWindowDC gave for window (null: the screen).
    ScopedDC(HWND window, HDC dc) : window(window), dc(dc) {}
    // The client-area DC of window, or of the whole screen for null.
    explicit ScopedDC(HWND window) : window(window), dc(GetDC(window)) {}
    ~ScopedDC() {
        if (dc) ReleaseDC(window, dc);
    }
    ScopedDC(const ScopedDC&) = delete;
    ScopedDC& operator=(const ScopedDC&) = delete;

    operator HDC() const { return dc; }

private:
    HWND window;
    HDC dc;
};
