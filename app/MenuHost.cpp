#include "app/MenuHost.h"

#include <commctrl.h>

#include "platform/Owned.h"

namespace {

const DWORD kTipAnswerLimit = 2000;  // ms

BOOL CALLBACK HideShellTip(HWND window, LPARAM shell) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[32] = {};
    if (owner == DWORD(shell) && IsWindowVisible(window) && GetClassNameA(window, className, sizeof className) &&
        lstrcmpiA(className, TOOLTIPS_CLASSA) == 0) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window, TTM_POP, 0, 0, SMTO_ABORTIFHUNG, kTipAnswerLimit, &ignored);
    }
    return TRUE;
}

// A menu anchored on the taskbar (the tray menu, at the icon) opens beside it, never over
// it: the platform keeps a menu inside the work area, and Wine's virtual desktop counts
// the taskbar in it until the display is next read, so that the same click would put
// the menu over the taskbar at first and above it later.
void KeepOffTaskbar(POINT& at, UINT& flags) {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    RECT bar = {};
    if (!taskbar || !IsWindowVisible(taskbar) || !GetWindowRect(taskbar, &bar) || !PtInRect(&bar, at)) return;
    if (bar.top > 0) {
        at.y = bar.top;
        flags |= TPM_BOTTOMALIGN;
    } else {
        at.y = bar.bottom;
    }
}

POINT CursorPosition() {
    POINT at = {};
    GetCursorPos(&at);
    return at;
}

}  // namespace

void HideShellTips() {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    DWORD shell = 0;
    if (taskbar) GetWindowThreadProcessId(taskbar, &shell);
    if (shell) EnumWindows(HideShellTip, LPARAM(shell));
}

void MenuHost::Show(HWND owner, int menuId, int subMenu) {
    ShowAt(owner, menuId, subMenu, CursorPosition());
}

void MenuHost::ShowAt(HWND owner, int menuId, int subMenu, POINT at) {
    LoadAndTrack(owner, menuId, subMenu, at, 0);
}

UINT MenuHost::Choose(HWND owner, int menuId, int subMenu) {
    return LoadAndTrack(owner, menuId, subMenu, CursorPosition(), TPM_RETURNCMD);
}

UINT MenuHost::LoadAndTrack(HWND owner, int menuId, int subMenu, POINT at, UINT flags) {
    const OwnedMenu menu(LoadMenuA(module, MAKEINTRESOURCEA(menuId)));
    if (!menu) return 0;
    HMENU popup = subMenu >= 0 ? GetSubMenu(menu.Get(), subMenu) : menu.Get();
    // Without this the popup would not close when the user clicks elsewhere.
    HWND userWindow = GetForegroundWindow();
    SetForegroundWindow(owner);
    // The icon's tip, shown while the pointer rested on it, would stay over the menu.
    HideShellTips();
    KeepOffTaskbar(at, flags);
    const UINT chosen = popup ? UINT(TrackPopupMenuEx(popup, flags, at.x, at.y, owner, nullptr)) : 0;
    // The owner (the hidden main window for the tray and where-to-save menus) must not
    // stay in front: the next active-window capture would take it instead of the
    // window the user was in. The chosen command arrives afterwards and may bring a
    // window of its own forward.
    if (userWindow && userWindow != owner && IsWindow(userWindow)) SetForegroundWindow(userWindow);
    return chosen;
}
