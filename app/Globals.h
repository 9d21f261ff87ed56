// Process-wide values, set at start-up and read by the window and dialog procedures.
#pragma once
#include <windows.h>

class CaptureController;

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern HWND desktopWindow;
extern HDC screenDC;
extern CaptureController* controller;
extern UINT taskbarCreatedMsg;
extern HWND settingsDlg;      // the open settings dialog, or null
