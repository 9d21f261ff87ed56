#include "app/TrayIcon.h"

#include <cstring>
#include <new>

TrayIcon::TrayIcon()
    : tipText(new (std::nothrow) char[tipTextSize]()), icon(nullptr), ownerWindow(nullptr), notifyData() {}

void CopyTextFitting(char* destination, size_t size, const char* text) {
    static const char ellipsis[] = "...";
    size_t length = std::strlen(text);
    if (length < size) {
        std::memcpy(destination, text, length + 1);
        return;
    }
    size_t kept = size - sizeof ellipsis;
    std::memcpy(destination, text, kept);
    std::memcpy(destination + kept, ellipsis, sizeof ellipsis);
}

void TrayIcon::SetTip(const char* tip) {
    CopyTextFitting(tipText, tipTextSize, tip);
    CopyTextFitting(notifyData.szTip, sizeof notifyData.szTip, tipText);
}

void TrayIcon::Add(HWND owner, const char* tip, HICON iconHandle) {
    SetTip(tip);
    icon = iconHandle;
    notifyData.hIcon = iconHandle;
    ownerWindow = owner;
    notifyData.hWnd = owner;
    // The record form with the 128-byte tip and no balloon fields (488 bytes in a
    // 32-bit build); the same form at this build's pointer size.
    notifyData.cbSize = NOTIFYICONDATAA_V2_SIZE;
    notifyData.uID = trayIconId;
    notifyData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    notifyData.uCallbackMessage = trayCallbackMessage;
    Shell_NotifyIconA(NIM_ADD, &notifyData);
}

bool TrayIcon::Modify(const char* tip, HICON iconHandle) {
    if (tip && *tip) SetTip(tip);
    if (iconHandle) {
        icon = iconHandle;
        notifyData.hIcon = iconHandle;
    }
    return Shell_NotifyIconA(NIM_MODIFY, &notifyData) != FALSE;
}

void TrayIcon::Delete() {
    Shell_NotifyIconA(NIM_DELETE, &notifyData);
}

bool TrayIcon::SetTipAndIcon(const char* tip, int iconId) {
    return Modify(tip, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId)));
}
