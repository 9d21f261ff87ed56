#include "capture/WindowPicker.h"

#include "platform/ScopedDC.h"

namespace {

const DWORD kPollPeriod = 25;  // ms between two looks at the pointer

}  // namespace

WindowPicker::WindowPicker()
    : pickerActive(false), pickerFrameRect(), pickedWindow(nullptr), thread(nullptr), framed(false) {}

void WindowPicker::DrawFrames(HDC dc, const RECT& rect) {
    for (int grow = 1; grow <= 3; ++grow) {
        RECT frame = {rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
        DrawFocusRect(dc, &frame);
    }
}

bool WindowPicker::Start() {
    if (pickerActive.load()) return true;
    pickerFrameRect = RECT{};
    pickedWindow = nullptr;
    framed = false;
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
    // The thread's last pass must neither draw over the removal nor into the capture
    // that follows.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    if (framed) {
        ScopedDC screen(nullptr);
        DrawFrames(screen, pickerFrameRect);
        framed = false;
    }
    return pickedWindow;
}

DWORD WINAPI WindowPicker::PickerThreadProc(LPVOID picker) {
    static_cast<WindowPicker*>(picker)->Track();
    return 0;
}

void WindowPicker::Track() {
    // A screen DC of the thread's own: a DC is not to be shared between threads.
    ScopedDC screen(nullptr);
    HWND last = nullptr;
    do {
        POINT p = {};
        GetCursorPos(&p);
        HWND under = WindowFromPoint(p);
        if (under != last) {
            last = under;
            if (framed) DrawFrames(screen, pickerFrameRect);
            framed = false;
            pickedWindow = under;
            RECT r = {};
            if (under && GetWindowRect(under, &r)) {
                pickerFrameRect = r;
                DrawFrames(screen, pickerFrameRect);
                framed = true;
            }
        }
        Sleep(kPollPeriod);
    } while (pickerActive.load());
}
