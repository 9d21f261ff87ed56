#include "app/TrayIcon.h"

#include <commctrl.h>

#include <cstring>
#include <utility>

TrayIcon::TrayIcon()
    : tipText(), ownerWindow(nullptr), notifyData(), shown(false),
      version4(false), iconId(0) {}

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

// The resource's image closest to the size the notification area draws, so that it is
// not a 32x32 picture shrunk (or a 16x16 one blown up at 150 %).
OwnedIcon TrayIcon::LoadSmallIcon(int iconId) const {
    return OwnedIcon(static_cast<HICON>(LoadImageA(menus.module, MAKEINTRESOURCEA(iconId), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                   LR_DEFAULTCOLOR)));
}

bool TrayIcon::PutIntoShell() {
    FinishHiding();
    if (!Shell_NotifyIconA(NIM_ADD, &notifyData) && !Shell_NotifyIconA(NIM_MODIFY, &notifyData)) return false;
    notifyData.uVersion = NOTIFYICON_VERSION_4;
    version4 = Shell_NotifyIconA(NIM_SETVERSION, &notifyData) != FALSE;
    return true;
}

void TrayIcon::StartRetry() {
    if (ownerWindow) SetTimer(ownerWindow, trayRetryTimerId, trayRetryPeriod, nullptr);
}

bool TrayIcon::Retry() {
    shown = shown || PutIntoShell();
    if (shown && ownerWindow) KillTimer(ownerWindow, trayRetryTimerId);
    else StartRetry();
    return shown;
}

bool TrayIcon::Add(HWND owner, const char* tip, int iconId) {
    SetTip(tip);
    OwnedIcon loaded = LoadSmallIcon(iconId);
    if (loaded) notifyData.hIcon = loaded.Get();
    ownerWindow = owner;
    notifyData.hWnd = owner;
    notifyData.cbSize = sizeof notifyData;
    notifyData.uID = trayIconId;
    // Under version 4 the shell shows the standard tip only when asked to, and the tip
    // is where errors are shown.
    notifyData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    notifyData.uCallbackMessage = trayCallbackMessage;
    shown = false;
    const bool added = Retry();
    // The previous picture goes only once the shell holds the new one.
    if (loaded) {
        icon = std::move(loaded);
        this->iconId = iconId;
    }
    return added;
}

bool TrayIcon::Modify(const char* tip, OwnedIcon newIcon) {
    // The shell hears of changes in the order they were made.
    FinishHiding();
    if (tip && *tip) SetTip(tip);
    if (newIcon) {
        notifyData.hIcon = newIcon.Get();
        iconId = 0;  // a picture of its own: no resource's
    }
    // Without a new picture the shell is not handed the icon again: it would redraw it
    // after every saved picture.
    NOTIFYICONDATAA change = notifyData;
    if (!newIcon) change.uFlags &= ~UINT(NIF_ICON);
    bool done = shown && Shell_NotifyIconA(NIM_MODIFY, &change) != FALSE;
    if (!done) {
        // Lost by the shell, or not taken yet: added again (at once, or by the timer).
        shown = false;
        done = Retry();
    }
    if (newIcon) icon = std::move(newIcon);
    return done;
}

void TrayIcon::Delete() {
    if (ownerWindow) KillTimer(ownerWindow, trayRetryTimerId);
    FinishHiding();
    if (shown) Shell_NotifyIconA(NIM_DELETE, &notifyData);
    shown = false;
}

bool TrayIcon::SetTipAndIcon(const char* tip, int iconId) {
    if (iconId == this->iconId && icon) return Modify(tip, OwnedIcon());
    OwnedIcon loaded = LoadSmallIcon(iconId);
    const bool newPicture = bool(loaded);
    const bool done = Modify(tip, std::move(loaded));
    if (newPicture) this->iconId = iconId;
    return done;
}

// A tip whose delay began as the pointer came to rest on the icon shows once it is over,
// menu or not: the shell asks only whether the icon is still under the pointer, and the
// menu opens beside it. A tip already shown the menu hides (MenuHost).
void TrayIcon::ShowMenuAt(HWND owner, int menuId, int subMenu, POINT at) {
    const bool silenced = SilenceTip(true);
    menus.ShowAt(owner, menuId, subMenu, at);
    if (silenced) SilenceTip(false);
}

bool TrayIcon::SilenceTip(bool silent) {
    FinishHiding();
    if (!shown) return false;
    NOTIFYICONDATAA change = notifyData;
    change.uFlags = NIF_TIP | NIF_SHOWTIP;
    if (silent) change.szTip[0] = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &change) != FALSE;
}

bool TrayIcon::ShowBalloon(const char* title, const char* text) {
    FinishHiding();
    if (!shown) return false;
    NOTIFYICONDATAA balloon = notifyData;
    // The standard tip is asked for again: under version 4 a change without it hides the tip.
    balloon.uFlags = NIF_INFO | NIF_SHOWTIP;
    CopyTextFitting(balloon.szInfoTitle, sizeof balloon.szInfoTitle, title);
    CopyTextFitting(balloon.szInfo, sizeof balloon.szInfo, text);
    // No sound, and none while the user has asked for quiet (a presentation, full screen).
    balloon.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND | NIIF_RESPECT_QUIET_TIME;
    return Shell_NotifyIconA(NIM_MODIFY, &balloon) != FALSE;
}

void TrayIcon::HideBalloon() {
    hidePending = false;
    if (!shown) return;
    // An empty text is the shell's way to take a notification away.
    NOTIFYICONDATAA balloon = notifyData;
    balloon.uFlags = NIF_INFO | NIF_SHOWTIP;
    balloon.szInfo[0] = '\0';
    balloon.szInfoTitle[0] = '\0';
    Shell_NotifyIconA(NIM_MODIFY, &balloon);
}

void TrayIcon::FinishHiding() {
    if (hidePending) HideBalloon();
}

namespace {

// The top-most of the shell's balloons on the screen. Only the tooltips' windows are
// asked about: a question about a window of another process is a round trip.
bool FindShownBalloon(DWORD shell, RECT* where) {
    for (HWND window = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); window;
         window = FindWindowExA(nullptr, window, TOOLTIPS_CLASSA, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        RECT r = {};
        if (process == shell && IsWindowVisible(window) && (GetWindowLongA(window, GWL_STYLE) & TTS_BALLOON) &&
            GetWindowRect(window, &r)) {
            *where = r;
            return true;
        }
    }
    return false;
}

}  // namespace

bool TrayIcon::BalloonMayStand(DWORD age, RECT* where) const {
    SetRectEmpty(where);
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    if (!taskbar) return false;
    DWORD shell = 0;
    GetWindowThreadProcessId(taskbar, &shell);
    if (FindShownBalloon(shell, where)) return true;
    // Windows' own notification area (the taskbar's TrayNotifyWnd) may show the notice as
    // a toast instead, which no program can see: it is taken to stand as long as the
    // user's setting keeps notifications up, and a second for it to slide away.
    if (!FindWindowExA(taskbar, nullptr, "TrayNotifyWnd", nullptr)) return false;
    ULONG seconds = 0;
    if (!SystemParametersInfoA(SPI_GETMESSAGEDURATION, 0, &seconds, 0) || seconds == 0) seconds = 5;
    return age < (seconds + 1) * 1000;
}

TrayNotification TrayIcon::Interpret(WPARAM wParam, LPARAM lParam) const {
    TrayNotification notification;
    const UINT event = LOWORD(lParam);
    if (HIWORD(lParam) == trayIconId) {
        notification.anchor = {short(LOWORD(wParam)), short(HIWORD(wParam))};
    } else {
        GetCursorPos(&notification.anchor);
    }
    if (version4) {
        switch (event) {
        case NIN_SELECT:
        case NIN_KEYSELECT: notification.event = TrayEvent::select; break;
        case WM_CONTEXTMENU: notification.event = TrayEvent::menu; break;
        case WM_LBUTTONDBLCLK: notification.event = TrayEvent::doubleClick; break;
        case NIN_BALLOONUSERCLICK: notification.event = TrayEvent::balloonClick; break;
        default: break;
        }
    } else {
        switch (event) {
        case WM_LBUTTONDOWN: notification.event = TrayEvent::select; break;
        case WM_RBUTTONDOWN: notification.event = TrayEvent::menu; break;
        case WM_LBUTTONDBLCLK: notification.event = TrayEvent::doubleClick; break;
        case NIN_BALLOONUSERCLICK: notification.event = TrayEvent::balloonClick; break;
        default: break;
        }
    }
    return notification;
}
