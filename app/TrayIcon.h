// The notification-area icon, its tip (which doubles as the error display) and the
// host of the popup menus.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "app/MainWindowTimers.h"
#include "app/MenuHost.h"
#include "platform/Owned.h"

// From the range the platform keeps for a program's own messages.
constexpr UINT trayCallbackMessage = WM_APP + 1;
constexpr UINT trayIconId = 1;
constexpr size_t tipTextSize = 250;

// What a callback message from the shell asks for.
enum class TrayEvent {
    none,
    select,       // a left click, Enter or Space on the icon
    menu,         // a right click, Shift+F10 or the menu key: the tray menu at `anchor`
    doubleClick,
    balloonClick,  // the user clicked the notification
};
struct TrayNotification {
    TrayEvent event = TrayEvent::none;
    POINT anchor = {};  // screen point: the one the event carries, else the cursor
};

class TrayIcon {
public:
    TrayIcon();
    // One icon in the shell, one owner of its picture.
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Puts the icon with the resource's picture at the small-icon size of the current DPI
    // into the notification area, and asks for the shell's version 4 events. An icon the
    // shell still holds (the taskbar announced itself again) is updated instead. When
    // the shell takes neither, the owner's retry timer runs until Retry() succeeds.
    bool Add(HWND owner, const char* tip, int iconId);
    // The retry timer's try; stops the timer once the icon is in.
    bool Retry();
    // Changes the tip and/or the icon; an empty tip or no icon keeps its part. An icon
    // the shell has lost is added again.
    bool Modify(const char* tip, OwnedIcon newIcon);
    void Delete();
    // The resource's picture, loaded only when it is not the one shown already.
    bool SetTipAndIcon(const char* tip, int iconId);
    // A notification from the icon (the notification area's balloon) that neither takes
    // the focus nor waits for the user; it replaces one still shown. Texts that do not fit
    // end with "...".
    bool ShowBalloon(const char* title, const char* text);
    // The notification shown (or about to be) goes.
    void HideBalloon();
    // The same, at the next call to the shell or FinishHiding, whichever comes first: a
    // notification that is not on the screen need not hold up a capture.
    void HideBalloonLater() { hidePending = shown; }
    void FinishHiding();
    // Whether a notification asked for `age` ms ago may still stand on the screen: one
    // of the shell's balloons is up (`where` gets its rectangle), or Windows'
    // notification area may be showing it as a toast (`where` is left empty).
    bool BalloonMayStand(DWORD age, RECT* where) const;
    void ShowMenu(HWND owner, int menuId, int subMenu) { menus.Show(owner, menuId, subMenu); }
    // The tray menu: while it is open the icon has no tip text, so that the shell shows no
    // tip over it.
    void ShowMenuAt(HWND owner, int menuId, int subMenu, POINT at);

    // The meaning of a callback message, by the version the shell agreed to: version 4
    // sends NIN_SELECT, NIN_KEYSELECT and WM_CONTEXTMENU with the anchor point in
    // wParam and the icon id in lParam's high word; an older shell sends mouse messages.
    TrayNotification Interpret(WPARAM wParam, LPARAM lParam) const;

    bool IsShown() const { return shown; }
    bool HasVersion4() const { return version4; }

    char tipText[tipTextSize];
    OwnedIcon icon;  // the picture last given to the notification area
    HWND ownerWindow;
    NOTIFYICONDATAA notifyData;
    MenuHost menus;

private:
    void SetTip(const char* tip);
    // The shell's copy of the tip emptied, or given the tip again.
    bool SilenceTip(bool silent);
    // NIM_ADD, or NIM_MODIFY of an icon the shell still holds; then the version.
    bool PutIntoShell();
    void StartRetry();
    OwnedIcon LoadSmallIcon(int iconId) const;

    bool shown;
    bool version4;
    int iconId;  // the resource behind `icon`
    bool hidePending = false;  // HideBalloonLater's hide, not yet asked of the shell
};

// Copies text into a buffer of the given size; a text that does not fit keeps its
// beginning and ends with "...".
void CopyTextFitting(char* destination, size_t size, const char* text);
