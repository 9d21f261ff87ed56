#include "app/DialogPlacement.h"

#include <algorithm>

namespace {

// A dialog is placed once, at its first activation; a dialog the user moved later stays
// where the user put it. The mark lives on the window itself and goes with it.
const char placedMark[] = "GlintcatcherPlaced";

bool IsCaptionedDialog(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    // The area-selection overlay is a dialog too, but borderless: it covers every monitor.
    return lstrcmpA(name, "#32770") == 0 && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD);
}

bool FirstActivation(HWND window) {
    if (GetPropA(window, placedMark)) return false;
    SetPropA(window, placedMark, reinterpret_cast<HANDLE>(1));
    return true;
}

LRESULT CALLBACK OnWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (IsCaptionedDialog(window) && FirstActivation(window)) PlaceAtPointer(window);
    }
    // A property is its setter's to remove.
    if (code == HCBT_DESTROYWND) RemovePropA(reinterpret_cast<HWND>(wParam), placedMark);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

RECT WorkAreaAtPointer() {
    POINT p = {};
    GetCursorPos(&p);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY), &info))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    // Wine's virtual desktop counts its taskbar in the work area until the display is
    // next read (which may never happen in a run): without the taskbar, always.
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    RECT bar = {};
    RECT& area = info.rcWork;
    if (taskbar && IsWindowVisible(taskbar) && GetWindowRect(taskbar, &bar) && bar.left <= area.left &&
        bar.right >= area.right) {
        if (bar.top > area.top && bar.top < area.bottom && bar.bottom >= area.bottom) area.bottom = bar.top;
        if (bar.bottom < area.bottom && bar.bottom > area.top && bar.top <= area.top) area.top = bar.bottom;
    }
    return area;
}

void PlaceAtPointer(HWND window) {
    const RECT area = WorkAreaAtPointer();
    RECT r = {};
    if (!GetWindowRect(window, &r)) return;
    POINT pointer = {};
    GetCursorPos(&pointer);
    const bool inside = r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
    // The program's own dialogs ask to be centred; the platform centres them on the whole
    // screen, taskbar included.
    const bool centred = (GetWindowLongA(window, GWL_STYLE) & DS_CENTER) != 0;
    // The platform's dialogs (Save As, message boxes) come where the system puts them,
    // Save As at the screen's top-left corner: they go to the pointer unless it is on them.
    if (!centred && inside && PtInRect(&r, pointer)) return;
    const long width = r.right - r.left;
    const long height = r.bottom - r.top;
    const POINT centre = centred ? POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2} : pointer;
    // Wholly in the work area (at its top-left corner when larger).
    const long x = (std::max)(area.left, (std::min)(centre.x - width / 2, area.right - width));
    const long y = (std::max)(area.top, (std::min)(centre.y - height / 2, area.bottom - height));
    if (x != r.left || y != r.top)
        SetWindowPos(window, nullptr, int(x), int(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DialogPlacement::DialogPlacement()
    : hook(SetWindowsHookExA(WH_CBT, OnWindowEvent, nullptr, GetCurrentThreadId())) {}

DialogPlacement::~DialogPlacement() {
    if (hook) UnhookWindowsHookEx(hook);
}
