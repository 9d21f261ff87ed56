#include "capture/ScreenGrabber.h"

#include "platform/ScopedDC.h"

#include <new>

// Copy raster operation of every capture: CAPTUREBLT takes layered windows in as well.
static const DWORD kCaptureRop = SRCCOPY | CAPTUREBLT;  // 0x40CC0020
// How long another program may take to name its active MDI child.
static const UINT kMdiQueryTimeout = 1000;  // ms

// A child window of another process reads black through its own DC (under Wine); the
// screen shows it as the user sees it.
static bool ReadFromScreen(HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner != GetCurrentProcessId() && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD);
}

ScreenGrabber::ScreenGrabber()
    : memoryDC(nullptr), bitmap(nullptr), withCursor(true), margins(new (std::nothrow) CaptureMargins()),
      error(0) {}

bool ScreenGrabber::Grab(int x, int y, int width, int height, HDC source) {
    HWND desktop = nullptr;
    if (!source) {
        desktop = GetDesktopWindow();
        source = GetWindowDC(desktop);
    }
    if (memoryDC || bitmap) Free();

    // A bitmap compatible with the source keeps the screen's own pixel format.
    SetLastError(0);
    memoryDC = CreateCompatibleDC(source);
    bitmap = memoryDC ? CreateCompatibleBitmap(source, width, height) : nullptr;
    if (!bitmap) {
        // A bitmap of a real size that GDI cannot make is one there is no memory for,
        // whatever GDI says (under Wine, "invalid parameter" past 2 GB).
        error = GetLastError();
        if (error == 0 || (width > 0 && height > 0)) error = ERROR_NOT_ENOUGH_MEMORY;
        Free();
        if (desktop) ReleaseDC(desktop, source);
        return false;
    }
    error = 0;
    HGDIOBJ previous = SelectObject(memoryDC, bitmap);
    BitBlt(memoryDC, 0, 0, width, height, source, x, y, kCaptureRop);

    if (withCursor) {
        // The DC origin is the screen position of the source's (0, 0): the window's
        // top-left corner for a window DC, the client area's for a client DC.
        POINT cursor = {};
        POINT origin = {};
        GetCursorPos(&cursor);
        GetDCOrgEx(source, &origin);
        DrawCursor(cursor.x - (origin.x + x), cursor.y - (origin.y + y));
    }

    // Deselected, the bitmap can go to the writers and the clipboard as it is.
    SelectObject(memoryDC, previous);
    if (desktop) ReleaseDC(desktop, source);
    return true;
}

void ScreenGrabber::Free() {
    if (memoryDC) DeleteDC(memoryDC);
    if (bitmap) DeleteObject(bitmap);
    memoryDC = nullptr;
    bitmap = nullptr;
}

void ScreenGrabber::DrawCursor(int x, int y) {
    // Always the standard arrow, whatever shape the real pointer has just now; it is a
    // shared cursor and must not be destroyed.
    HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    ICONINFO info = {};
    GetIconInfo(arrow, &info);
    DrawIconEx(memoryDC, x - int(info.xHotspot), y - int(info.yHotspot), arrow, 0, 0, 0, nullptr,
               DI_NORMAL);
    // GetIconInfo hands out copies of the cursor's bitmaps.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

HWND ScreenGrabber::FindActiveMdiChild(RECT* rect, HWND frame) {
    if (!frame) frame = GetForegroundWindow();
    // With no frame at all FindWindowEx would search the top-level windows instead.
    if (!frame) return nullptr;
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    if (!client) return nullptr;
    // A hung program must not hang the capture: give up on it.
    DWORD_PTR reply = 0;
    if (!SendMessageTimeoutA(client, WM_MDIGETACTIVE, 0, 0, SMTO_ABORTIFHUNG, kMdiQueryTimeout, &reply))
        return nullptr;
    HWND child = reinterpret_cast<HWND>(reply);
    if (child) GetWindowRect(child, rect);
    return child;
}

bool ScreenGrabber::CaptureWindow(HWND window) {
    if (!window) window = GetForegroundWindow();
    // No foreground window at all (e.g. while the desktop itself is active).
    if (!window) return CaptureDesktop();
    RECT r = {};
    GetWindowRect(window, &r);
    if (ReadFromScreen(window)) return Grab(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ScopedDC dc(window, GetWindowDC(window));
    return Grab(0, 0, r.right - r.left, r.bottom - r.top, dc);
}

bool ScreenGrabber::CaptureActiveWindow() {
    HWND window = GetForegroundWindow();
    if (!window) return CaptureDesktop();
    ScopedDC dc(window, GetWindowDC(window));
    RECT r = {};
    GetWindowRect(window, &r);
    const CaptureMargins& m = *margins;
    // Each correction moves its own edge: a positive bottom or right enlarges the capture.
    Grab(m.left, m.top, (r.right - r.left) - m.left + m.right, (r.bottom - r.top) - m.top + m.bottom,
         dc);
    return true;
}

bool ScreenGrabber::CaptureMdiChild() {
    RECT r = {};
    if (!FindActiveMdiChild(&r)) {
        // The caller logs the last error, which is to read "no error" here.
        SetLastError(0);
        return false;
    }
    const CaptureMargins& m = *margins;
    Grab(r.left + m.left, r.top + m.top, (r.right - r.left) - m.left + m.right,
         (r.bottom - r.top) - m.top + m.bottom);
    return true;
}

bool ScreenGrabber::CaptureClientArea(bool checkMenu) {
    RECT scratch = {};
    HWND target = FindActiveMdiChild(&scratch);
    if (!target) target = GetForegroundWindow();
    if (!target) return CaptureDesktop();

    ScopedDC dc(target);
    RECT client = {};
    GetClientRect(target, &client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    int top = 0;
    int h = ch;

    if (checkMenu) {
        // The menu bar is taken in, less its top row, when the window without the bar is
        // still taller than the client area plus half a title bar. Without a menu bar
        // (mh = 0) the same rule passes for any captioned window and drops the client
        // area's first row.
        TITLEBARINFO title = {};
        title.cbSize = sizeof title;
        // sizeof, not a fixed 32: the structure is larger in 64-bit builds and the call
        // checks the size.
        MENUBARINFO menu = {};
        menu.cbSize = sizeof menu;
        RECT window = {};
        GetWindowRect(target, &window);
        const int wh = window.bottom - window.top;
        GetTitleBarInfo(target, &title);
        const int th = title.rcTitleBar.bottom - title.rcTitleBar.top;
        // Fails and leaves the bar empty when the window has no menu bar.
        GetMenuBarInfo(target, OBJID_MENU, 0, &menu);
        const int mh = menu.rcBar.bottom - menu.rcBar.top;
        if (wh - mh > ch + th / 2) {
            top = 1 - mh;
            h = ch + mh - 1;
        }
    }

    if (ReadFromScreen(target)) {
        POINT origin = {0, 0};
        ClientToScreen(target, &origin);
        Grab(origin.x, origin.y + top, cw, h);
    } else {
        Grab(0, top, cw, h, dc);
    }
    return true;
}

bool ScreenGrabber::CaptureDesktop() {
    return CaptureWindow(GetDesktopWindow());
}

bool ScreenGrabber::CaptureRect(int x, int y, int width, int height) {
    // Used as given: an empty or inverted rectangle goes to the platform unchanged.
    return Grab(x, y, width, height);
}
