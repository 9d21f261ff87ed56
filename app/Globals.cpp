#include "app/Globals.h"

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
HWND desktopWindow = nullptr;
HDC screenDC = nullptr;
CaptureController* controller = nullptr;
UINT taskbarCreatedMsg = 0;
HWND settingsDlg = nullptr;
