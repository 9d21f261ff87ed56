#include "app/MenuHost.h"

void MenuHost::Show(HWND owner, int menuId, int subMenu) {
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(menuId));
    if (menu) Track(owner, menu, subMenu);
}

void MenuHost::Track(HWND owner, HMENU menu, int subMenu) {
    HMENU popup = subMenu >= 0 ? GetSubMenu(menu, subMenu) : menu;
    POINT at = {};
    GetCursorPos(&at);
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
