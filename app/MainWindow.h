// The hidden main window: every hotkey, timer tick, tray notification and menu command
// of the program arrives here.
#pragma once
#include <windows.h>

bool RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Called by the message loop after each message: once the exit has been asked for, the
// main window is destroyed there, outside every nested loop, and the loop ends.
void FinishExitIfRequested();
