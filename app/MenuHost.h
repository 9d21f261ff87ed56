// Loads a popup menu resource anew for each showing and tracks it at the cursor or at a
// point given.
#pragma once
#include <windows.h>

// Hides the tips the shell shows over the notification area (its own tooltip windows).
void HideShellTips();

class MenuHost {
public:
    MenuHost() : module(GetModuleHandleA(nullptr)) {}

    void Show(HWND owner, int menuId, int subMenu);
    // At a point the caller names: the tray menu opens at the anchor that the shell's
    // event carries (the icon, for a keyboard user). subMenu < 0 tracks the menu itself;
    // the window that was in front before gets the front back.
    void ShowAt(HWND owner, int menuId, int subMenu, POINT at);
    // At the cursor, for a window that acts on the choice itself: the chosen command id
    // is returned (0 for none) instead of sent to the owner.
    UINT Choose(HWND owner, int menuId, int subMenu);

    HMODULE module;

private:
    // Loads the menu, which lives until the tracking ends.
    UINT LoadAndTrack(HWND owner, int menuId, int subMenu, POINT at, UINT flags);
};
