#include "capture/WindowPicker.h"

namespace {

const DWORD kPollPeriod = 25;  // ms between two looks at the pointer
const int kFrames = 3;         // focus rectangles grown by 1, 2 and 3 pixels
const char kFrameClass[] = "GC_PickerFrame";

// The frames are a window of their own, shaped as the ring the three rectangles take:
// a program may not draw on the screen itself everywhere (under Wine only the desktop's
// own process can). Topmost, never activated, and layered and transparent, so that
// neither the pointer nor WindowFromPoint ever finds it.
HWND CreateFrameWindow(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSA frameClass = {};
    frameClass.lpfnWndProc = proc;
    frameClass.hInstance = instance;
    frameClass.lpszClassName = kFrameClass;
    RegisterClassA(&frameClass);  // fails harmlessly when a previous run registered it
    HWND frame = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED |
                                     WS_EX_TRANSPARENT,
                                 kFrameClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (frame) SetLayeredWindowAttributes(frame, 0, 255, LWA_ALPHA);
    return frame;
}

// Frames the rectangle: the ring from 1 to 3 pixels outside it.
void ShowFrames(HWND frame, const RECT& r) {
    const int w = r.right - r.left + 2 * kFrames;
    const int h = r.bottom - r.top + 2 * kFrames;
    HRGN ring = CreateRectRgn(0, 0, w, h);
    HRGN inside = CreateRectRgn(kFrames, kFrames, w - kFrames, h - kFrames);
    CombineRgn(ring, ring, inside, RGN_DIFF);
    DeleteObject(inside);
    SetWindowRgn(frame, ring, FALSE);  // the window owns the region from here on
    SetWindowPos(frame, HWND_TOPMOST, r.left - kFrames, r.top - kFrames, w, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void PaintFrames(HWND frame) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(frame, &paint);
    RECT r;
    GetClientRect(frame, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < kFrames; ++i) {
        DrawFocusRect(dc, &r);
        InflateRect(&r, -1, -1);
    }
    EndPaint(frame, &paint);
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

WindowPicker::WindowPicker() : pickerActive(false), pickerFrameRect(), pickedWindow(nullptr), thread(nullptr) {}

bool WindowPicker::Start() {
    if (pickerActive.load()) return true;
    pickerFrameRect = RECT{};
    pickedWindow = nullptr;
    pickerActive.store(true);
    thread = CreateThread(nullptr, 0, PickerThreadProc, this, 0, nullptr);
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
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    return pickedWindow;
}

DWORD WINAPI WindowPicker::PickerThreadProc(LPVOID picker) {
    static_cast<WindowPicker*>(picker)->Track();
    return 0;
}

LRESULT CALLBACK WindowPicker::FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: PaintFrames(frame); return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProcA(frame, message, wParam, lParam);
    }
}

void WindowPicker::Track() {
    HWND frame = CreateFrameWindow(GetModuleHandleA(nullptr), FrameProc);
    HWND last = nullptr;
    do {
        PumpMessages();
        POINT p = {};
        GetCursorPos(&p);
        HWND under = WindowFromPoint(p);
        if (under != last && under != frame) {
            last = under;
            pickedWindow = under;
            RECT r = {};
            if (under && GetWindowRect(under, &r)) {
                pickerFrameRect = r;
                if (frame) ShowFrames(frame, pickerFrameRect);
            } else if (frame) {
                ShowWindow(frame, SW_HIDE);
            }
        }
        Sleep(kPollPeriod);
    } while (pickerActive.load());
    if (frame) DestroyWindow(frame);
}
