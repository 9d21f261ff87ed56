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
    SetForegroundWindow(owner);
    if (popup) TrackPopupMenuEx(popup, 0, at.x, at.y, owner, nullptr);
    DestroyMenu(menu);
}
