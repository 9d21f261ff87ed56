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
    return info.rcWork;
}

void PlaceAtPointer(HWND window) {
    const RECT area = WorkAreaAtPointer();
    RECT r = {};
    if (!GetWindowRect(window, &r)) return;
    if (r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom) return;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const int x = area.left + (std::max)(0L, (area.right - area.left - width) / 2);
    const int y = area.top + (std::max)(0L, (area.bottom - area.top - height) / 2);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DialogPlacement::DialogPlacement()
    : hook(SetWindowsHookExA(WH_CBT, OnWindowEvent, nullptr, GetCurrentThreadId())) {}

DialogPlacement::~DialogPlacement() {
    if (hook) UnhookWindowsHookEx(hook);
}
