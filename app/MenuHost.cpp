#include "app/MenuHost.h"

#include "platform/Owned.h"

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
    const UINT chosen = popup ? UINT(TrackPopupMenuEx(popup, flags, at.x, at.y, owner, nullptr)) : 0;
    // The owner (the hidden main window for the tray and where-to-save menus) must not
    // stay in front: the next active-window capture would take it instead of the
    // window the user was in. The chosen command arrives afterwards and may bring a
    // window of its own forward.
    if (userWindow && userWindow != owner && IsWindow(userWindow)) SetForegroundWindow(userWindow);
    return chosen;
}
