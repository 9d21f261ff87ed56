// The hidden main window: every hotkey, timer tick, tray notification and menu command
// of the program arrives here.
#pragma once
#include <windows.h>

bool RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
