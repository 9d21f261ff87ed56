// The About box: the product title in a tilted bold face, the icon, the licence and
// where this run's guide, settings and error log are.
#pragma once
#include <windows.h>

#include "app/AboutFacts.h"
#include "platform/Owned.h"

class AboutBox {
public:
    explicit AboutBox(HINSTANCE instance = GetModuleHandleA(nullptr)) : instance(instance), box(nullptr) {}
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    // Runs the box modally, owned by owner (none from the tray), showing the facts; while
    // one is open a further request brings it to the front instead.
    void Show(HWND owner, const AboutFacts& facts);
    // The dialog procedure of a box whose creation parameter is its AboutBox.
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    INT_PTR OnInitDialog(HWND dialog);
    INT_PTR OnDestroy();

    HINSTANCE instance;
    HWND box;                    // the open box, or null
    const AboutFacts* facts = nullptr;  // of the open box
    GdiObject<HFONT> titleFont;  // of the open box
};
