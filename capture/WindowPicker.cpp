#include "capture/WindowPicker.h"

#include "capture/Cues.h"
#include "platform/Owned.h"

namespace {

const DWORD kPollPeriod = 25;  // ms between two looks at the pointer
const char kFrameClass[] = "GC_PickerFrame";
const char kOwnerClass[] = "GC_PickerOwner";

// A program may not draw on the screen itself everywhere (under Wine only the desktop's
// own process can): the frames are windows. Topmost, never activated, layered and
// transparent for the pointer, and owned by a hidden window, which keeps them off the
// taskbar.
HWND CreateStrip(HINSTANCE instance, HWND owner, void* picker) {
    HWND strip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED |
                                     WS_EX_TRANSPARENT,
                                 kFrameClass, "", WS_POPUP, 0, 0, 0, 0, owner, nullptr, instance, nullptr);
    if (!strip) return nullptr;
    SetLayeredWindowAttributes(strip, 0, 255, LWA_ALPHA);
    SetWindowLongPtrA(strip, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picker));
    return strip;
}

void RegisterClasses(HINSTANCE instance, WNDPROC frameProc) {
    // Registering again fails harmlessly when a previous run registered them.
    WNDCLASSA frameClass = {};
    frameClass.lpfnWndProc = frameProc;
    frameClass.hInstance = instance;
    frameClass.lpszClassName = kFrameClass;
    RegisterClassA(&frameClass);
    WNDCLASSA ownerClass = {};
    ownerClass.lpfnWndProc = DefWindowProcA;
    ownerClass.hInstance = instance;
    ownerClass.lpszClassName = kOwnerClass;
    RegisterClassA(&ownerClass);
}

// Each strip paints its part of the whole ring, dark outside and light inside: solid
// tones stand out on any background, where inverted dots vanish on grey.
void PaintStrip(HWND strip, const RECT& framed, int width) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(strip, &paint);
    RECT at = {};
    GetWindowRect(strip, &at);
    RECT inner = framed;
    OffsetRect(&inner, -at.left, -at.top);
    PaintRing(dc, inner, width);
    EndPaint(strip, &paint);
}

LRESULT OnFramePaint(HWND strip) {
    auto* picker = reinterpret_cast<const WindowPicker*>(GetWindowLongPtrA(strip, GWLP_USERDATA));
    if (picker) {
        PaintStrip(strip, picker->pickerFrameRect, picker->frameWidth);
    } else {
        ValidateRect(strip, nullptr);
    }
    return 0;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

bool IsSkipped(HWND window, const HWND* skipped, int skippedCount) {
    for (int i = 0; i < skippedCount; ++i)
        if (skipped[i] == window) return true;
    return false;
}

// Whether the point lies on the window as it is shown: inside its rectangle and inside
// its window region, when it has one.
bool ShowsAt(HWND window, POINT p) {
    RECT r = {};
    if (!IsWindowVisible(window) || !GetWindowRect(window, &r) || !PtInRect(&r, p)) return false;
    const GdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    bool inside = true;
    if (region && GetWindowRgn(window, region.Get()) != ERROR) inside = PtInRegion(region.Get(), p.x - r.left, p.y - r.top) != FALSE;
    return inside;
}

bool IsGroupBox(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, "Button") == 0 && (GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

HWND TopLevelAt(POINT p, const HWND* skipped, int skippedCount) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (IsSkipped(w, skipped, skippedCount) || IsIconic(w)) continue;
        // Layered windows that let the pointer through are looked through, as the
        // pointer does.
        const LONG exStyle = GetWindowLongA(w, GWL_EXSTYLE);
        if ((exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
        if (ShowsAt(w, p)) return w;
    }
    return GetDesktopWindow();
}

// The child in front under the point; a group box only when no other child is there,
// since a group box's inside shows what lies behind it.
HWND ChildAt(HWND parent, POINT p) {
    HWND groupBox = nullptr;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT) || !ShowsAt(c, p)) continue;
        if (!IsGroupBox(c)) return c;
        if (!groupBox) groupBox = c;
    }
    return groupBox;
}

}  // namespace

HWND WindowUnderPoint(POINT p, const HWND* skipped, int skippedCount) {
    HWND window = TopLevelAt(p, skipped, skippedCount);
    if (window == GetDesktopWindow()) return window;
    for (HWND child = ChildAt(window, p); child; child = ChildAt(window, p)) window = child;
    return window;
}

WindowPicker::WindowPicker()
    : pickerActive(false), pickerFrameRect(), pickedWindow(nullptr), frameWidth(frameWidth96), thread(),
      owner(nullptr), strips() {}

bool WindowPicker::Start() {
    if (pickerActive.load()) return true;
    pickerFrameRect = RECT{};
    pickedWindow = nullptr;
    pickerActive.store(true);
    thread.Reset(CreateThread(nullptr, 0, PickerThreadProc, this, 0, nullptr));
    if (!thread) {
        DWORD error = GetLastError();
        pickerActive.store(false);
        SetLastError(error);
        return false;
    }
    return true;
}

HWND WindowPicker::Stop() {
    if (!pickerActive.load()) return nullptr;
    pickerActive.store(false);
    // The thread's last pass, and the removal of its frames, must be over before the
    // capture that follows.
    WaitForSingleObject(thread.Get(), INFINITE);
    thread.Reset();
    return pickedWindow;
}

DWORD WINAPI WindowPicker::PickerThreadProc(LPVOID picker) {
    static_cast<WindowPicker*>(picker)->Track();
    return 0;
}

LRESULT CALLBACK WindowPicker::FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: return OnFramePaint(frame);
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProcA(frame, message, wParam, lParam);
    }
}

// The ring as wide as the DPI of the monitor the pointer is on asks.
void WindowPicker::ShowFrames(POINT pointer) {
    frameWidth = ScaledToDpi(frameWidth96, MonitorDpi(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST)));
    const Ring ring = RingOutside(pickerFrameRect, frameWidth);
    static_assert(sizeof ring.sides / sizeof ring.sides[0] == stripCount, "a strip for each side");
    for (int i = 0; i < stripCount; ++i) {
        if (!strips[i]) continue;
        const RECT& at = ring.sides[i];
        SetWindowPos(strips[i], HWND_TOPMOST, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        RedrawWindow(strips[i], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

void WindowPicker::Track() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterClasses(instance, FrameProc);
    owner = CreateWindowExA(WS_EX_TOOLWINDOW, kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            nullptr);
    for (HWND& strip : strips) strip = CreateStrip(instance, owner, this);
    HWND last = nullptr;
    // Where the pointer was when the framed window closed (or was hidden, as a closing
    // window is first): until it moves, nothing is picked, since what now lies there is
    // not what the user framed.
    bool lost = false;
    POINT lostAt = {};
    do {
        PumpMessages();
        POINT p = {};
        GetCursorPos(&p);
        if (lost && p.x == lostAt.x && p.y == lostAt.y) {
            Sleep(kPollPeriod);
            continue;
        }
        lost = false;
        // The strips are looked through; their owner is never shown.
        HWND under = WindowUnderPoint(p, strips, stripCount);
        // Asked after the look, not before: a window that closes during it must read as
        // lost, never as a move onto what now lies behind it.
        if (last && (!IsWindow(last) || !IsWindowVisible(last))) {
            lost = true;
            lostAt = p;
            last = nullptr;
            pickedWindow = nullptr;
            for (HWND strip : strips)
                if (strip) ShowWindow(strip, SW_HIDE);
            Sleep(kPollPeriod);
            continue;
        }
        if (under != last) {
            last = under;
            pickedWindow = under;
            RECT r = {};
            if (under && GetWindowRect(under, &r)) {
                pickerFrameRect = r;
                ShowFrames(p);
            } else {
                for (HWND strip : strips)
                    if (strip) ShowWindow(strip, SW_HIDE);
            }
        }
        Sleep(kPollPeriod);
    } while (pickerActive.load());
    for (HWND& strip : strips) {
        if (strip) DestroyWindow(strip);
        strip = nullptr;
    }
    if (owner) DestroyWindow(owner);
    owner = nullptr;
}
