#include "capture/ScreenGrabber.h"

#include "platform/Owned.h"
#include "platform/ScreenCopy.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// Pixels copied by one BitBlt, by default: 546 rows of a 1920-pixel screen, 4 MB at 32
// bits. Under Wine, in the program just after a hotkey, a 1920x1080 screen took 11-14 ms
// in one copy, 7-10 ms in two strips and 13-14 ms in eight (the cost of a call grows
// there); copied again and again without a pause, 12-20 ms in one and 3-7 ms in strips.
// On Windows one call more costs next to nothing.
static const int kStripPixels = 1 << 20;
// At most this many pixels a copy on the copying thread (256 KB at 32 bits): what the
// X11 driver reads there stays with that thread's heap of the C library, up to about two
// strips' worth, where the calling thread's heap gives it back. 32 strips of a 1920x1080
// screen took 1 to 2 ms longer there than two.
static const int kCopierStripPixels = 1 << 16;

// How long another program may take to name its active MDI child.
static const UINT kMdiQueryTimeout = 1000;  // ms

// How long a program may take to answer before it is asked to draw its window for us.
static const UINT kDrawRequestTimeout = 1000;  // ms
// PrintWindow: the client area only (placed by us: Wine draws no frame, and puts the
// client area at the picture's corner), as the compositor has it where there is one
// (PW_RENDERFULLCONTENT, Windows 8.1 on).
static const UINT kPrintClientFlags = PW_CLIENTONLY | 0x00000002;

// Whether the window is on the screen at all: not minimised, nor inside a minimised
// window (an MDI child of a minimised frame); shown; of some size.
static TargetProblem ProblemOf(HWND window) {
    HWND desktop = GetDesktopWindow();
    for (HWND w = window; w && w != desktop; w = GetAncestor(w, GA_PARENT))
        if (IsIconic(w)) return TargetProblem::minimised;
    if (!IsWindowVisible(window)) return TargetProblem::hidden;
    RECT r = {};
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return TargetProblem::noSize;
    return TargetProblem::none;
}

static RECT ClientOnScreen(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The part of the window's rectangle r where the screen does not show the window: under
// the windows in front of it and of its ancestors, outside its ancestors' client areas,
// beyond the screen. Relative to r's corner; null when the screen shows all of it.
static GdiObject<HRGN> HiddenPart(HWND window, const RECT& r) {
    GdiObject<HRGN> shown(CreateRectRgnIndirect(&r));
    GdiObject<HRGN> hidden(CreateRectRgnIndirect(&r));
    if (!shown || !hidden) return GdiObject<HRGN>();
    RECT bounds = VirtualScreen();
    HWND desktop = GetDesktopWindow();
    for (HWND w = window; w && w != desktop; w = GetAncestor(w, GA_PARENT)) {
        for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
            RECT a = {};
            if (!IsWindowVisible(above) || IsIconic(above) || !GetWindowRect(above, &a)) continue;
            GdiObject<HRGN> cover(CreateRectRgnIndirect(&a));
            if (cover) CombineRgn(shown.Get(), shown.Get(), cover.Get(), RGN_DIFF);
        }
        HWND parent = GetAncestor(w, GA_PARENT);
        if (parent && parent != desktop) {
            RECT inside = ClientOnScreen(parent);
            IntersectRect(&bounds, &bounds, &inside);
        }
    }
    GdiObject<HRGN> within(CreateRectRgnIndirect(&bounds));
    if (within) CombineRgn(shown.Get(), shown.Get(), within.Get(), RGN_AND);
    if (CombineRgn(hidden.Get(), hidden.Get(), shown.Get(), RGN_DIFF) == NULLREGION) return GdiObject<HRGN>();
    OffsetRgn(hidden.Get(), -r.left, -r.top);
    return hidden;
}

// A bitmap of the screen's format, selected into a DC of its own, for one scope.
class Canvas {
public:
    Canvas(HDC screen, int width, int height) : memory(screen, width, height), selected(memory.Dc(), memory.Bitmap()) {}
    bool Ready() const { return selected.Done(); }
    HDC Dc() const { return memory.Dc(); }
    HBITMAP Bitmap() const { return memory.Bitmap(); }

private:
    MemoryBitmap memory;
    SelectedObject selected;
};

// A bitmap's pixels as 32-bit 0x00RRGGBB, rows top-down; empty when they cannot be read.
static std::vector<uint32_t> PixelsOf(HDC screen, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info = TopDown32(width, height);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS) != height) pixels.clear();
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// The window's own drawing of its client area where the screen does not show the window
// (covered, or beyond the screen), over what the capture holds there. The window is
// asked to draw twice, over black and over white: a pixel that came out the same both
// times is one it drew; the others keep what the screen shows. Under Wine another
// program's window draws nothing for us, and a window of our own only what it draws on
// WM_PRINTCLIENT. Pixels of the frame keep what the screen shows.
static void TakeOwnDrawingWhereHidden(HDC memoryDC, HBITMAP capture, HWND window, const RECT& r) {
    const GdiObject<HRGN> hidden = HiddenPart(window, r);
    if (!hidden) return;
    // A hung program would hang the capture with it.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDrawRequestTimeout, &answer)) return;
    const RECT client = ClientOnScreen(window);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (cw <= 0 || ch <= 0) return;

    WindowDC screen = TakeDC(nullptr);
    Canvas overBlack(screen.Get(), cw, ch);
    Canvas overWhite(screen.Get(), cw, ch);
    if (!overBlack.Ready() || !overWhite.Ready()) return;
    PatBlt(overBlack.Dc(), 0, 0, cw, ch, BLACKNESS);
    PatBlt(overWhite.Dc(), 0, 0, cw, ch, WHITENESS);
    PrintWindow(window, overBlack.Dc(), kPrintClientFlags);
    PrintWindow(window, overWhite.Dc(), kPrintClientFlags);
    std::vector<uint32_t> drawn = PixelsOf(screen.Get(), overBlack.Bitmap(), cw, ch);
    const std::vector<uint32_t> other = PixelsOf(screen.Get(), overWhite.Bitmap(), cw, ch);
    const std::vector<uint32_t> held = PixelsOf(screen.Get(), capture, width, height);
    if (drawn.empty() || other.empty() || held.empty()) return;

    // Where the window drew nothing, the client area keeps what the capture holds.
    const int dx = client.left - r.left;
    const int dy = client.top - r.top;
    bool any = false;
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            const size_t i = size_t(y) * size_t(cw) + size_t(x);
            if (drawn[i] == other[i]) {
                any = true;
                continue;
            }
            const int hx = x + dx, hy = y + dy;
            drawn[i] = hx >= 0 && hy >= 0 && hx < width && hy < height ? held[size_t(hy) * size_t(width) + size_t(hx)] : 0;
        }
    }
    if (!any) return;

    // Written through the hidden part as the clip region: what the screen shows stays.
    const BITMAPINFO info = TopDown32(cw, ch);
    const SelectedObject selected(memoryDC, capture);
    SelectClipRgn(memoryDC, hidden.Get());
    SetDIBitsToDevice(memoryDC, dx, dy, DWORD(cw), DWORD(ch), 0, 0, 0, UINT(ch), drawn.data(), &info, DIB_RGB_COLORS);
    SelectClipRgn(memoryDC, nullptr);
}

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
        BitBlt(target, 0, 0, width, height, source, x, y, screenCopyRop);
        return;
    }
    const int strips = (height + most - 1) / most;
    const int rows = (height + strips - 1) / strips;
    for (int top = 0; top < height; top += rows) {
        const int from = height - top < rows ? height - rows : top;
        BitBlt(target, 0, from, width, rows, source, x, y + from, screenCopyRop);
    }
}

// Whether a copy from the source fills every pixel of the rectangle: one from the
// desktop's DC that stays within the virtual screen does; beyond it, or from another
// window's DC (whose window may reach past the screen), pixels may be left as they were.
static bool CopyFillsRectangle(HDC source, int x, int y, int width, int height) {
    if (WindowFromDC(source) != GetDesktopWindow()) return false;
    const RECT r = VirtualScreen();
    return x >= r.left && y >= r.top && width <= r.right - x && height <= r.bottom - y;
}

// From the screen, only the part of the rectangle that lies on the virtual screen, to its
// place in the target: under Wine a copy that reaches past the virtual screen now and
// then copies nothing at all.
static void CopyScreenPart(HDC target, HDC screen, int x, int y, int width, int height, int stripPixels) {
    RECT part = {x, y, x + width, y + height};
    const RECT screens = VirtualScreen();
    if (!IntersectRect(&part, &part, &screens)) return;
    POINT previousOrigin = {};
    SetViewportOrgEx(target, part.left - x, part.top - y, &previousOrigin);
    CopyInStrips(target, screen, part.left, part.top, part.right - part.left, part.bottom - part.top, stripPixels);
    SetViewportOrgEx(target, previousOrigin.x, previousOrigin.y, nullptr);
}

static BOOL CALLBACK SubtractMonitor(HMONITOR, HDC, LPRECT monitor, LPARAM outside) {
    const GdiObject<HRGN> shown(CreateRectRgnIndirect(monitor));
    if (shown) CombineRgn(reinterpret_cast<HRGN>(outside), reinterpret_cast<HRGN>(outside), shown.Get(), RGN_DIFF);
    return TRUE;
}

// What no monitor shows is black in every picture: the gaps between monitors of
// different sizes and the parts of a window beyond every screen. The frame buffer
// behind them holds whatever was last drawn there, which the user never saw.
// `copied` is the bitmap's place on the screen.
static void BlackenOutsideMonitors(HDC target, const RECT& copied) {
    const GdiObject<HRGN> outside(CreateRectRgnIndirect(&copied));
    if (!outside) return;
    EnumDisplayMonitors(nullptr, nullptr, SubtractMonitor, reinterpret_cast<LPARAM>(outside.Get()));
    OffsetRgn(outside.Get(), -copied.left, -copied.top);
    FillRgn(target, outside.Get(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// From the source into the target's (0, 0): from the screen only what lies on it.
static void CopyFromSource(HDC target, HDC source, int x, int y, int width, int height, int stripPixels) {
    if (WindowFromDC(source) == GetDesktopWindow() && width > 0 && height > 0 &&
        !CopyFillsRectangle(source, x, y, width, height)) {
        CopyScreenPart(target, source, x, y, width, height, stripPixels);
    } else {
        CopyInStrips(target, source, x, y, width, height, stripPixels);
    }
}

// Why a GDI call failed: GDI does not always set a code; what it lacks then is resources.
static DWORD GdiFailure() {
    const DWORD code = GetLastError();
    return code ? code : DWORD(ERROR_NOT_ENOUGH_MEMORY);
}

namespace {

// One copy from the screen into the held bitmap, on the copying thread, through DCs of
// that thread's own: a window's DC is given back by the thread that took it.
struct ScreenCopy {
    HBITMAP bitmap;
    int x, y, width, height;
    int stripPixels;
    DWORD error;  // why no copy could be made there; 0 after one

    static void Run(void* self) {
        ScreenCopy& c = *static_cast<ScreenCopy*>(self);
        HWND desktop = GetDesktopWindow();
        const WindowDC screen = TakeWindowDC(desktop);
        const MemoryDC target = MakeMemoryDC(screen.Get());
        const SelectedObject selected(target.Get(), c.bitmap);
        if (!screen || !target || !selected.Done()) {
            c.error = GdiFailure();
            return;
        }
        CopyFromSource(target.Get(), screen.Get(), c.x, c.y, c.width, c.height, c.stripPixels);
        c.error = 0;
    }
};

}  // namespace

DWORD ScreenGrabber::CopyScreen(int x, int y, int width, int height) {
    ScreenCopy copy = {held.Bitmap(), x, y, width, height, (std::min)(stripPixels, kCopierStripPixels), 0};
    copier.Run(ScreenCopy::Run, &copy);
    return copy.error;
}

ScreenGrabber::ScreenGrabber()
    : withCursor(true), margins(), error(0), targetProblem(TargetProblem::none), stripPixels(kStripPixels),
      spareWidth(0), spareHeight(0), heldWidth(0), heldHeight(0) {}

void ScreenGrabber::DeleteSpare() {
    spare.Reset();
}

bool ScreenGrabber::Grab(int x, int y, int width, int height, HDC source) {
    targetProblem = TargetProblem::none;
    // No source: the screen, copied on the copying thread; this DC only gives the
    // bitmap its format and the copy its origin.
    const bool fromScreen = !source;
    WindowDC desktop;
    if (fromScreen) {
        desktop = TakeWindowDC(GetDesktopWindow());
        source = desktop.Get();
    }
    // A capture still held is replaced by a bitmap of another handle, not overwritten.
    if (held.Dc() || held.Bitmap()) Free();

    const bool reuse = spare.Ready() && width == spareWidth && height == spareHeight;
    if (reuse) {
        held = std::move(spare);
    } else {
        DeleteSpare();
        // A bitmap compatible with the source keeps the screen's own pixel format.
        SetLastError(0);
        held = MemoryBitmap(source, width, height);
    }
    if (!held.Bitmap()) {
        // A bitmap of a real size that GDI cannot make is one there is no memory for,
        // whatever GDI says (under Wine, "invalid parameter" past 2 GB).
        error = GetLastError();
        if (error == 0 || (width > 0 && height > 0)) error = ERROR_NOT_ENOUGH_MEMORY;
        Free();
        return false;
    }
    error = 0;
    heldWidth = width;
    heldHeight = height;
    HDC memoryDC = held.Dc();
    if (fromScreen) {
        error = CopyScreen(x, y, width, height);
        if (error) {
            // No picture of the screen, not a stale or empty one counted as a capture.
            Free();
            return false;
        }
    }
    // Deselected at the end, the bitmap can go to the writers and the clipboard as it is.
    const SelectedObject selected(memoryDC, held.Bitmap());
    if (!selected.Done()) {
        // Another DC holds the kept bitmap: a copy would keep the capture before.
        error = GdiFailure();
        Free();
        return false;
    }
    if (!fromScreen) {
        // What a source leaves out (a window's DC beyond the window) is black, as in a new
        // bitmap. A copy from the screen leaves out only what lies beyond every monitor,
        // which is made black below in any bitmap.
        if (reuse && !CopyFillsRectangle(source, x, y, width, height)) PatBlt(memoryDC, 0, 0, width, height, BLACKNESS);
        CopyFromSource(memoryDC, source, x, y, width, height, stripPixels);
    }

    // The DC origin is the screen position of the source's (0, 0): the window's top-left
    // corner for a window DC, the client area's for a client DC.
    POINT origin = {};
    GetDCOrgEx(source, &origin);
    if (width > 0 && height > 0)
        BlackenOutsideMonitors(memoryDC, RECT{origin.x + x, origin.y + y, origin.x + x + width, origin.y + y + height});

    if (withCursor) {
        POINT cursor = {};
        GetCursorPos(&cursor);
        DrawCursor(cursor.x - (origin.x + x), cursor.y - (origin.y + y));
    }
    return true;
}

void ScreenGrabber::Free() {
    held.Reset();
    DeleteSpare();
}

void ScreenGrabber::Recycle() {
    if (held.Ready()) {
        spare = std::move(held);
        spareWidth = heldWidth;
        spareHeight = heldHeight;
    }
    held.Reset();
}

void ScreenGrabber::DrawCursor(int x, int y) {
    // Always the standard arrow, whatever shape the real pointer has just now; it is a
    // shared cursor and must not be destroyed.
    HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    ICONINFO info = {};
    GetIconInfo(arrow, &info);
    // GetIconInfo hands out copies of the cursor's bitmaps.
    const GdiObject<HBITMAP> mask(info.hbmMask);
    const GdiObject<HBITMAP> colour(info.hbmColor);
    DrawIconEx(held.Dc(), x - int(info.xHotspot), y - int(info.yHotspot), arrow, 0, 0, 0, nullptr,
               DI_NORMAL);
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
    // No foreground window at all (e.g. while the desktop itself is active), or the
    // desktop picked: every monitor.
    if (!window || window == GetDesktopWindow()) return CaptureDesktop();
    targetProblem = ProblemOf(window);
    if (targetProblem != TargetProblem::none) return false;
    RECT r = {};
    GetWindowRect(window, &r);
    // A window's own DC reads black where other windows cover it (under Wine), and so
    // does another program's child window everywhere: the screen shows what the user
    // sees.
    if (!Grab(r.left, r.top, r.right - r.left, r.bottom - r.top)) return false;
    TakeOwnDrawingWhereHidden(held.Dc(), held.Bitmap(), window, r);
    return true;
}

bool ScreenGrabber::CaptureActiveWindow() {
    HWND window = GetForegroundWindow();
    if (!window) return CaptureDesktop();
    targetProblem = ProblemOf(window);
    if (targetProblem != TargetProblem::none) return false;
    RECT r = {};
    GetWindowRect(window, &r);
    const CaptureMargins& m = margins;
    // Each correction moves its own edge: a positive bottom or right enlarges the capture.
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int width = w - m.left + m.right;
    const int height = h - m.top + m.bottom;
    // The window's own DC reads nothing beyond the window (black): a capture that
    // reaches past it is what the screen shows there.
    if (m.left < 0 || m.top < 0 || m.left + width > w || m.top + height > h)
        return Grab(r.left + m.left, r.top + m.top, width, height);
    const WindowDC dc = TakeWindowDC(window);
    return Grab(m.left, m.top, width, height, dc.Get());
}

bool ScreenGrabber::CaptureMdiChild() {
    RECT r = {};
    targetProblem = TargetProblem::none;
    HWND child = FindActiveMdiChild(&r);
    if (!child) {
        // The caller logs the last error, which is to read "no error" here.
        SetLastError(0);
        return false;
    }
    targetProblem = ProblemOf(child);
    // The MDI client shows its children within its client area: a maximised child's
    // frame and caption lie outside it, under the frame's toolbar and borders.
    const RECT shown = ClientOnScreen(GetParent(child));
    if (targetProblem == TargetProblem::none && !IntersectRect(&r, &r, &shown)) targetProblem = TargetProblem::noSize;
    if (targetProblem != TargetProblem::none) return false;
    const CaptureMargins& m = margins;
    return Grab(r.left + m.left, r.top + m.top, (r.right - r.left) - m.left + m.right,
                (r.bottom - r.top) - m.top + m.bottom);
}

bool ScreenGrabber::CaptureClientArea(bool checkMenu) {
    RECT scratch = {};
    HWND target = FindActiveMdiChild(&scratch);
    if (!target) target = GetForegroundWindow();
    if (!target) return CaptureDesktop();
    targetProblem = ProblemOf(target);
    if (targetProblem != TargetProblem::none) return false;

    RECT client = {};
    GetClientRect(target, &client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (cw <= 0 || ch <= 0) {
        targetProblem = TargetProblem::noSize;
        return false;
    }
    POINT origin = {0, 0};
    ClientToScreen(target, &origin);

    // From the top of the menu bar down to the bottom of the client area, through the
    // window's DC, which reaches the bar; the client DC stops at the client area.
    const RECT bar = checkMenu ? MenuBarOf(target, origin) : RECT{};
    if (bar.bottom > bar.top) {
        RECT window = {};
        GetWindowRect(target, &window);
        const WindowDC dc = TakeWindowDC(target);
        return Grab(origin.x - window.left, bar.top - window.top, cw, origin.y + ch - bar.top, dc.Get());
    }

    if (ReadFromScreen(target)) return Grab(origin.x, origin.y, cw, ch);
    const WindowDC dc = TakeDC(target);
    return Grab(0, 0, cw, ch, dc.Get());
}

// Every monitor: the desktop window's own rectangle is the primary monitor alone.
bool ScreenGrabber::CaptureDesktop() {
    const RECT r = VirtualScreen();
    return Grab(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool ScreenGrabber::CaptureRect(int x, int y, int width, int height) {
    // Used as given: an empty or inverted rectangle goes to the platform unchanged.
    return Grab(x, y, width, height);
}
