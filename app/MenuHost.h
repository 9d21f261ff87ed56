// Loads a popup menu resource anew for each showing and tracks it at the cursor.
#pragma once
#include <windows.h>

class MenuHost {
public:
    MenuHost() : module(GetModuleHandleA(nullptr)) {}

    void Show(HWND owner, int menuId, int subMenu);
    // subMenu < 0 tracks the menu itself. The menu is destroyed afterwards, and the
    // window that was in front before gets the front back.
    void Track(HWND owner, HMENU menu, int subMenu);

    HMODULE module;
};
