// The About box: the product title in a tilted bold face, the icon, the licence and
// where this run's guide, settings and error log are.
#pragma once
#include <windows.h>

#include <string>

struct AboutFacts {
    std::string guide;
    std::string settings;
    std::string errorLog;
};

// Runs the box modally, owned by owner (none from the tray); while one is open a
// further request brings it to the front instead. The dialog's creation parameter is
// the facts to show (none: the fields stay empty).
void ShowAboutBox(HWND owner, const AboutFacts& facts);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
