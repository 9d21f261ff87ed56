#include "capture/ScreenGrabber.h"

#include "platform/ScopedDC.h"

#include <new>

// Copy raster operation of every capture: CAPTUREBLT takes layered windows in as well.
static const DWORD kCaptureRop = SRCCOPY | CAPTUREBLT;  // 0x40CC0020
// Pixels copied by one BitBlt, by default: 546 rows of a 1920-pixel screen, 4 MB at 32
// bits. Under Wine, in the program just after a hotkey, a 1920x1080 screen took 11-14 ms
// in one copy, 7-10 ms in two strips and 13-14 ms in eight (the cost of a call grows
// there); copied again and again without a pause, 12-20 ms in one and 3-7 ms in strips.
// On Windows one call more costs next to nothing.
static const int kStripPixels = 1 << 20;

// How long another program may take to name its active MDI child.
static const UINT kMdiQueryTimeout = 1000;  // ms

// A child window of another process reads black through its own DC (under Wine); the
// screen shows it as the user sees it.
static bool ReadFromScreen(HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner != GetCurrentProcessId() && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD);
}

// The menu bar of a top-level window, in screen coordinates; empty when it has none.
// It fills the space between the frame and caption that the window's styles give and
// the top of the client area. The platform's own answer is not taken first: Wine fails
// on another program's window while the menu is there, and places the bar of its own
// windows one row lower than it draws it.
static RECT MenuBarOf(HWND window, POINT clientOrigin) {
    RECT bar = {};
    const DWORD style = DWORD(GetWindowLongA(window, GWL_STYLE));
    // A child window's "menu" is its control id.
    if ((style & WS_CHILD) || !GetMenu(window)) return bar;
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, DWORD(GetWindowLongA(window, GWL_EXSTYLE)));
    RECT r = {};
    GetWindowRect(window, &r);
    bar.left = r.left;
    bar.right = r.right;
    bar.top = r.top - frame.top;
    bar.bottom = clientOrigin.y;
    if (bar.bottom > bar.top) return bar;
    // A frame of the program's own making: the platform's word, where it has one.
    MENUBARINFO info = {};
    info.cbSize = sizeof info;
    if (GetMenuBarInfo(window, OBJID_MENU, 0, &info) && info.rcBar.bottom > info.rcBar.top &&
        info.rcBar.top < clientOrigin.y) {
        bar = info.rcBar;
        bar.bottom = clientOrigin.y;
        return bar;
    }
    return RECT{};
}

// The rectangle of the source copied to the target's (0, 0), a strip of rows at a time.
// A rectangle that is empty or inverted goes to the platform as given, in one call.
// Every strip has the same size, the last one reaching back over rows already copied
// where the height does not divide: Wine's X11 driver reads each strip into a block of
// the C library's heap, and a block smaller than the first stays with that heap after
// it is freed (some 8 MB held after a 1920x1080 capture in 546 and 534 rows), where
// blocks of one size go back to the system.
static void CopyInStrips(HDC target, HDC source, int x, int y, int width, int height, int stripPixels) {
    const int most = width > 0 && width <= stripPixels ? stripPixels / width : 1;
    if (width <= 0 || height <= most) {
        BitBlt(target, 0, 0, width, height, source, x, y, kCaptureRop);
        return;
    }
    const int strips = (height + most - 1) / most;
    const int rows = (height + strips - 1) / strips;
    for (int top = 0; top < height; top += rows) {
        const int from = height - top < rows ? height - rows : top;
        BitBlt(target, 0, from, width, rows, source, x, y + from, kCaptureRop);
    }
}

// Whether a copy from the source fills every pixel of the rectangle: one from the
// desktop's DC that stays within the desktop does; beyond it, or from another window's
// DC (whose window may reach past the screen), pixels may be left as they were.
static bool CopyFillsRectangle(HDC source, int x, int y, int width, int height) {
    HWND desktop = GetDesktopWindow();
    if (WindowFromDC(source) != desktop) return false;
    RECT r = {};
    if (!GetWindowRect(desktop, &r)) return false;
    return x >= 0 && y >= 0 && width <= (r.right - r.left) - x && height <= (r.bottom - r.top) - y;
}

ScreenGrabber::ScreenGrabber()
    : memoryDC(nullptr), bitmap(nullptr), withCursor(true), margins(new (std::nothrow) CaptureMargins()),
      error(0), stripPixels(kStripPixels), spareDC(nullptr), spare(nullptr), spareWidth(0), spareHeight(0),
      heldWidth(0), heldHeight(0) {}

ScreenGrabber::~ScreenGrabber() {
    DeleteSpare();
}

void ScreenGrabber::DeleteSpare() {
    if (spareDC) DeleteDC(spareDC);
    if (spare) DeleteObject(spare);
    spareDC = nullptr;
    spare = nullptr;
}

bool ScreenGrabber::Grab(int x, int y, int width, int height, HDC source) {
    HWND desktop = nullptr;
    if (!source) {
        desktop = GetDesktopWindow();
        source = GetWindowDC(desktop);
    }
    // A capture still held is replaced by a bitmap of another handle, not overwritten.
    if (memoryDC || bitmap) Free();

    const bool reuse = spare && width == spareWidth && height == spareHeight;
    if (reuse) {
        memoryDC = spareDC;
        bitmap = spare;
        spareDC = nullptr;
        spare = nullptr;
    } else {
        DeleteSpare();
        // A bitmap compatible with the source keeps the screen's own pixel format.
        SetLastError(0);
        memoryDC = CreateCompatibleDC(source);
        bitmap = memoryDC ? CreateCompatibleBitmap(source, width, height) : nullptr;
    }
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
    heldWidth = width;
    heldHeight = height;
    HGDIOBJ previous = SelectObject(memoryDC, bitmap);
    // What the copy leaves out (a source beyond the screen) is black, as in a new bitmap.
    if (reuse && !CopyFillsRectangle(source, x, y, width, height)) PatBlt(memoryDC, 0, 0, width, height, BLACKNESS);
    CopyInStrips(memoryDC, source, x, y, width, height, stripPixels);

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
    DeleteSpare();
}

void ScreenGrabber::Recycle() {
    if (memoryDC && bitmap) {
        DeleteSpare();
        spareDC = memoryDC;
        spare = bitmap;
        spareWidth = heldWidth;
        spareHeight = heldHeight;
    } else {
        if (memoryDC) DeleteDC(memoryDC);
        if (bitmap) DeleteObject(bitmap);
    }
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
    RECT r = {};
    GetWindowRect(window, &r);
    const CaptureMargins& m = *margins;
    // Each correction moves its own edge: a positive bottom or right enlarges the capture.
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int width = w - m.left + m.right;
    const int height = h - m.top + m.bottom;
    // The window's own DC reads nothing beyond the window (black): a capture that
    // reaches past it is what the screen shows there.
    if (m.left < 0 || m.top < 0 || m.left + width > w || m.top + height > h)
        return Grab(r.left + m.left, r.top + m.top, width, height);
    ScopedDC dc(window, GetWindowDC(window));
    Grab(m.left, m.top, width, height, dc);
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

    RECT client = {};
    GetClientRect(target, &client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    POINT origin = {0, 0};
    ClientToScreen(target, &origin);

    // From the top of the menu bar down to the bottom of the client area, through the
    // window's DC, which reaches the bar; the client DC stops at the client area.
    const RECT bar = checkMenu ? MenuBarOf(target, origin) : RECT{};
    if (bar.bottom > bar.top) {
        RECT window = {};
        GetWindowRect(target, &window);
        ScopedDC dc(target, GetWindowDC(target));
        Grab(origin.x - window.left, bar.top - window.top, cw, origin.y + ch - bar.top, dc);
        return true;
    }

    if (ReadFromScreen(target)) {
        Grab(origin.x, origin.y, cw, ch);
    } else {
        ScopedDC dc(target);
        Grab(0, 0, cw, ch, dc);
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
