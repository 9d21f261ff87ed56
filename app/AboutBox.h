// The About box: the product title in a tilted bold face, the icon and the contacts.
#pragma once
#include <windows.h>

// Runs the box modally, owned by owner (none from the tray); while one is open a
// further request brings it to the front instead.
void ShowAboutBox(HWND owner);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
