// The notification area and the popup menus, seen from outside the program.
#include "driver/Driver.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/TrayIcon.h"

#include <cstdio>
#include <cstdlib>

namespace gce2e {

namespace {

constexpr DWORD pollInterval = 50;

}  // namespace

// ---------------------------------------------------------------------------------
// Menus

std::vector<MenuEntry> ProgramMenu(int menuId, int subMenu) {
    std::vector<MenuEntry> entries;
    HMODULE module = LoadLibraryExA(GlintcatcherExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return entries;
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(menuId));
    HMENU popup = menu ? GetSubMenu(menu, subMenu) : nullptr;
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
        char text[256] = {};
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        item.dwTypeData = text;
        item.cch = sizeof text;
        if (!GetMenuItemInfoA(popup, UINT(i), TRUE, &item)) continue;
        MenuEntry entry;
        entry.id = item.wID;
        entry.text = text;
        entry.separator = (item.fType & MFT_SEPARATOR) != 0;
        entry.popup = item.hSubMenu != nullptr;
        entries.push_back(entry);
    }
    if (menu) DestroyMenu(menu);
    FreeLibrary(module);
    return entries;
}

std::string Describe(const std::vector<MenuEntry>& entries) {
    std::string text = "[";
    for (const MenuEntry& e : entries) {
        if (text.size() > 1) text += "; ";
        if (e.separator) text += "separator";
        else text += std::to_string(e.id) + " \"" + e.text + "\"";
    }
    return text + "]";
}

HWND WaitForPopupMenu(DWORD processId, DWORD timeout) {
    return WaitForProcessWindow(processId, "#32768", true, timeout);
}

bool WaitForNoPopupMenu(DWORD processId, DWORD timeout) {
    return WaitFor("no popup menu", timeout, [&] { return ProcessWindows(processId, "#32768", true).empty(); });
}

PopupView ViewOf(HWND window) {
    PopupView view;
    GetWindowRect(window, &view.rect);
    view.pixels = gctest::ScreenPixels(view.rect.left, view.rect.top, view.rect.right - view.rect.left,
                                       view.rect.bottom - view.rect.top);
    return view;
}

namespace {

// The driver's own popup is looked at from a timer inside its menu loop.
struct OwnPopup {
    PopupView view;
    PopupView previous;
    bool seen = false;
    DWORD start = 0;
};
OwnPopup* ownPopup = nullptr;

void CALLBACK LookAtOwnPopup(HWND, UINT, UINT_PTR, DWORD) {
    std::vector<HWND> popups = ProcessWindows(GetCurrentProcessId(), "#32768", true);
    if (!popups.empty()) {
        // Done once two looks in a row agree: the popup is fully painted.
        PopupView now = ViewOf(popups.front());
        if (gctest::ComparePixels(now.pixels, ownPopup->previous.pixels).empty() && now.pixels.width > 0) {
            ownPopup->view = now;
            ownPopup->seen = true;
            EndMenu();
            return;
        }
        ownPopup->previous = now;
    }
    if (GetTickCount() - ownPopup->start > waitTimeout) EndMenu();
}

}  // namespace

bool ViewOfOwnPopup(int menuId, int subMenu, POINT at, PopupView* out) {
    HMODULE module = LoadLibraryExA(GlintcatcherExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(menuId));
    HMENU popup = menu ? GetSubMenu(menu, subMenu) : nullptr;
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    OwnPopup state;
    state.start = GetTickCount();
    ownPopup = &state;
    if (popup && owner) {
        UINT_PTR timer = SetTimer(owner, 1, 100, LookAtOwnPopup);
        TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, owner, nullptr);
        KillTimer(owner, timer);
    }
    ownPopup = nullptr;
    if (owner) DestroyWindow(owner);
    if (menu) DestroyMenu(menu);
    FreeLibrary(module);
    if (state.seen) *out = state.view;
    return state.seen;
}

std::string CompareWithPopup(HWND popup, const PopupView& expected, DWORD timeout) {
    std::string difference;
    WaitFor("the popup to look as expected", timeout, [&] {
        PopupView seen = ViewOf(popup);
        char where[160];
        std::snprintf(where, sizeof where, "popup at (%ld,%ld)-(%ld,%ld), expected (%ld,%ld)-(%ld,%ld)",
                      seen.rect.left, seen.rect.top, seen.rect.right, seen.rect.bottom, expected.rect.left,
                      expected.rect.top, expected.rect.right, expected.rect.bottom);
        if (!EqualRect(&seen.rect, &expected.rect)) difference = where;
        else difference = gctest::ComparePixels(expected.pixels, seen.pixels);
        return difference.empty() || !IsWindow(popup);
    }, pollInterval * 2);
    return difference;
}

void ChooseByKeyboard(const std::vector<MenuEntry>& entries, size_t position) {
    for (size_t i = 0; i <= position && i < entries.size(); ++i)
        if (!entries[i].separator) PressKey(VK_DOWN);
    PressKey(VK_RETURN);
}

// ---------------------------------------------------------------------------------
// The notification area

const char* Describe(TrayPicture picture) {
    switch (picture) {
    case TrayPicture::nothing: return "no icon";
    case TrayPicture::normalIcon: return "icon 130 (teal camera)";
    case TrayPicture::errorIcon: return "icon 137 (red disc)";
    case TrayPicture::other: return "some other icon";
    }
    return "?";
}

void SendTrayEvent(HWND window, UINT event, POINT anchor) {
    SendNotifyMessageA(window, trayCallbackMessage, MAKEWPARAM(anchor.x, anchor.y), MAKELPARAM(event, trayIconId));
}

void SendTrayMouseTo(HWND window, UINT mouseMessage, POINT at) {
    UINT up = WM_LBUTTONUP;
    UINT then = NIN_SELECT;
    if (mouseMessage == WM_RBUTTONDOWN) {
        up = WM_RBUTTONUP;
        then = WM_CONTEXTMENU;
    }
    for (UINT event : {mouseMessage, up, then}) SendTrayEvent(window, event, at);
}

HWND Taskbar() {
    return FindWindowA("Shell_TrayWnd", nullptr);
}

namespace {

// The main colours of the two icons (see scripts/make-icons.py).
constexpr uint32_t teal = 0x0096C8;
constexpr uint32_t red = 0xDC0000;

bool Near(uint32_t colour, uint32_t target) {
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        if (std::abs(channel(colour, shift) - channel(target, shift)) > 40) return false;
    return true;
}

TrayPicture Classify(const gctest::Pixels& pixels) {
    if (pixels.data.empty()) return TrayPicture::nothing;
    const uint32_t background = pixels.At(0, 0);
    int teals = 0, reds = 0, others = 0;
    for (uint32_t p : pixels.data) {
        if (Near(p, teal)) ++teals;
        else if (Near(p, red)) ++reds;
        else if (p != background) ++others;
    }
    // A 16x16 rendering of either icon is mostly its main colour.
    const int enough = int(pixels.data.size()) / 5;
    if (teals >= enough && reds == 0) return TrayPicture::normalIcon;
    if (reds >= enough && teals == 0) return TrayPicture::errorIcon;
    if (teals + reds + others == 0) return TrayPicture::nothing;
    return TrayPicture::other;
}

}  // namespace

// Wine's explorer draws the icons itself into the taskbar window: places of
// SM_CXSMICON + 4 pixels, the first icon at the right end, each further one to its
// left, vertically centred; the icon is drawn at small-icon size 2 pixels inside.
std::vector<TrayPlace> TrayPlaces() {
    std::vector<TrayPlace> places;
    HWND taskbar = Taskbar();
    if (!taskbar) return places;
    RECT client;
    GetClientRect(taskbar, &client);
    const int width = GetSystemMetrics(SM_CXSMICON) + 4;
    const int height = GetSystemMetrics(SM_CYSMICON) + 4;
    const int top = (client.bottom - height) / 2;
    // The leftmost places hold the start button; eight places are plenty for tests.
    for (int i = 0; i < 8; ++i) {
        RECT rect = {client.right - width * (i + 1), top, client.right - width * i, top + height};
        MapWindowPoints(taskbar, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        TrayPlace place;
        place.rect = rect;
        place.picture = Classify(gctest::ScreenPixels(rect.left, rect.top, width, height));
        places.push_back(place);
    }
    return places;
}

bool FindProgramTrayIcon(TrayPlace* out) {
    for (const TrayPlace& place : TrayPlaces()) {
        if (place.picture == TrayPicture::normalIcon || place.picture == TrayPicture::errorIcon) {
            *out = place;
            return true;
        }
    }
    return false;
}

TrayPicture ProgramTrayPicture() {
    TrayPlace place;
    return FindProgramTrayIcon(&place) ? place.picture : TrayPicture::nothing;
}

::testing::AssertionResult TrayIconShows(TrayPicture picture, DWORD timeout) {
    TrayPicture seen = TrayPicture::nothing;
    ::testing::AssertionResult shown =
        WaitFor(std::string("the notification area to show ") + Describe(picture), timeout,
                [&] { return (seen = ProgramTrayPicture()) == picture; });
    if (!shown) shown << "; it shows " << Describe(seen);
    return shown;
}

namespace {

bool IsBalloon(HWND tooltip) { return (GetWindowLongA(tooltip, GWL_STYLE) & TTS_BALLOON) != 0; }

// The icon's tip; a notification is a tooltip of the shell's too, but a balloon.
std::vector<HWND> ShownTips(DWORD shell) {
    std::vector<HWND> tips;
    for (HWND tooltip : ProcessWindows(shell, TOOLTIPS_CLASSA, true))
        if (!IsBalloon(tooltip)) tips.push_back(tooltip);
    return tips;
}

DWORD ShellProcess() {
    DWORD shell = 0;
    if (HWND taskbar = Taskbar()) GetWindowThreadProcessId(taskbar, &shell);
    return shell;
}

bool WaitForNoTip(DWORD shell, DWORD timeout) {
    return WaitFor("no tip shown", timeout, [&] { return ShownTips(shell).empty(); });
}

}  // namespace

std::vector<HWND> ShownBalloons() {
    std::vector<HWND> balloons;
    const DWORD shell = ShellProcess();
    if (!shell) return balloons;
    for (HWND tooltip : ProcessWindows(shell, TOOLTIPS_CLASSA, true))
        if (IsBalloon(tooltip)) balloons.push_back(tooltip);
    return balloons;
}

HWND WaitForBalloon(DWORD timeout) {
    HWND found = nullptr;
    WaitFor("a notification of the notification area", timeout, [&] {
        const std::vector<HWND> balloons = ShownBalloons();
        found = balloons.empty() ? nullptr : balloons.front();
        return found != nullptr;
    });
    return found;
}

std::string ReadTrayTip(DWORD timeout) {
    TrayPlace place;
    HWND taskbar = Taskbar();
    if (!taskbar || !FindProgramTrayIcon(&place)) return std::string();
    DWORD shell = 0;
    GetWindowThreadProcessId(taskbar, &shell);

    // A tip still shown from an earlier look would tell an old text; the shell hides it
    // soon after the pointer has left the icon.
    MoveMouseTo(restingPoint);
    if (!WaitForNoTip(shell, timeout)) return std::string();

    // The shell's tooltip appears once real pointer motion has entered the icon and the
    // pointer then rests there; it answers WM_GETTEXT with the tip it shows.
    const POINT centre = {(place.rect.left + place.rect.right) / 2, (place.rect.top + place.rect.bottom) / 2};
    std::string tip;
    int step = 0;
    WaitFor("the tray icon's tip", timeout, [&] {
        for (HWND tooltip : ShownTips(shell)) {
            tip = TextOf(tooltip);
            if (!tip.empty()) return true;
        }
        if (step++ % 40 == 0) {  // enter (again, should the first motion have been missed)
            MoveMouseTo({centre.x - 1, centre.y});
            MoveMouseTo(centre);
        }
        return false;
    }, pollInterval);
    MoveMouseTo(restingPoint);
    WaitForNoTip(shell, timeout);
    return tip;
}

}  // namespace gce2e
