// The settings dialog: every option and hotkey in one modal dialog that the tray menu
// and the tray double-click open.
#pragma once
#include <windows.h>

// Opens the settings dialog, or brings the open one to the front.
void ShowSettingsDialog();
INT_PTR CALLBACK SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
