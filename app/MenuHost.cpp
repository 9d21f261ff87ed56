#include "app/MenuHost.h"

namespace {

POINT CursorPosition() {
    POINT at = {};
    GetCursorPos(&at);
    return at;
}

}  // namespace

void MenuHost::Show(HWND owner, int menuId, int subMenu) {
    ShowAt(owner, menuId, subMenu, CursorPosition());
}

void MenuHost::ShowAt(HWND owner, int menuId, int subMenu, POINT at) {
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(menuId));
    if (menu) TrackAt(owner, menu, subMenu, at);
}

void MenuHost::Track(HWND owner, HMENU menu, int subMenu) {
    TrackAt(owner, menu, subMenu, CursorPosition());
}

void MenuHost::TrackAt(HWND owner, HMENU menu, int subMenu, POINT at) {
    TrackWithFlags(owner, menu, subMenu, at, 0);
}

UINT MenuHost::Choose(HWND owner, int menuId, int subMenu) {
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(menuId));
    return menu ? TrackWithFlags(owner, menu, subMenu, CursorPosition(), TPM_RETURNCMD) : 0;
}

UINT MenuHost::TrackWithFlags(HWND owner, HMENU menu, int subMenu, POINT at, UINT flags) {
    HMENU popup = subMenu >= 0 ? GetSubMenu(menu, subMenu) : menu;
    // Without this the popup would not close when the user clicks elsewhere.
    HWND userWindow = GetForegroundWindow();
    SetForegroundWindow(owner);
    const UINT chosen = popup ? UINT(TrackPopupMenuEx(popup, flags, at.x, at.y, owner, nullptr)) : 0;
    DestroyMenu(menu);
    // The owner (the hidden main window for the tray and where-to-save menus) must not
    // stay in front: the next active-window capture would take it instead of the
    // window the user was in. The chosen command arrives afterwards and may bring a
    // window of its own forward.
    if (userWindow && userWindow != owner && IsWindow(userWindow)) SetForegroundWindow(userWindow);
    return chosen;
}
