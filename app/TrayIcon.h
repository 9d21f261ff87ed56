// The notification-area icon, its tip (which doubles as the error display) and the
// host of the popup menus.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "app/MenuHost.h"

constexpr UINT trayCallbackMessage = 512;
constexpr UINT trayIconId = 1;
constexpr size_t tipTextSize = 250;

class TrayIcon {
public:
    TrayIcon();

    void Add(HWND owner, const char* tip, HICON iconHandle);
    bool Modify(const char* tip, HICON iconHandle);
    void Delete();
    bool SetTipAndIcon(const char* tip, int iconId);
    void ShowMenu(HWND owner, int menuId, int subMenu) { menus.Show(owner, menuId, subMenu); }

    char* tipText;  // owned, tipTextSize bytes
    HICON icon;
    HWND ownerWindow;
    NOTIFYICONDATAA notifyData;
    MenuHost menus;

private:
    void SetTip(const char* tip);
};

// Copies text into a buffer of the given size; a text that does not fit keeps its
// beginning and ends with "...".
void CopyTextFitting(char* destination, size_t size, const char* text);
