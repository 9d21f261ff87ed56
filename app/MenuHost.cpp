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
    HMENU popup = subMenu >= 0 ? GetSubMenu(menu, subMenu) : menu;
    // Without this the popup would not close when the user clicks elsewhere.
    HWND userWindow = GetForegroundWindow();
    SetForegroundWindow(owner);
    if (popup) TrackPopupMenuEx(popup, 0, at.x, at.y, owner, nullptr);
    DestroyMenu(menu);
    // The owner (the hidden main window for the tray and where-to-save menus) must not
    // stay in front: the next active-window capture would take it instead of the
    // window the user was in. The chosen command arrives afterwards and may bring a
    // window of its own forward.
    if (userWindow && userWindow != owner && IsWindow(userWindow)) SetForegroundWindow(userWindow);
}
