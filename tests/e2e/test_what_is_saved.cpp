// What the user sees is what is saved: the client area with its menu bar, corrections that
// reach beyond the window, a maximised MDI child as it shows, nothing at all for a
// minimised window (but a line that says why), and the frozen screen of the overlay
// opened from the tray menu;
// the settings dialog can be found on the taskbar, and the guide goes to the browser, or,
// when no browser can be started, is named in the tip and the log. Every picture is judged
// against the screen; the windows captured are another program's (the helper).
#include "driver/Driver.h"

#include "platform/Owned.h"
#include "res/resource.h"
#include "windows_helper/WindowsHelper.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace gce2e;

namespace {

const KeyCombination activeKey = {MOD_SHIFT, VK_F12};   // "Снимать активное окно"=379
const KeyCombination mdiChildKey = {MOD_SHIFT, VK_F11}; // "Снимать активное дочернее окно"=378
const KeyCombination clientKey = {MOD_SHIFT, VK_F10};   // "Снимать клиентскую область"=377

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

RECT ClientOnScreen(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The name the Unix side knows a file by under Wine ("" elsewhere).
std::string UnixName(const std::string& path) {
    using Convert = char*(CDECL*)(const WCHAR*);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const Convert convert =
        kernel ? reinterpret_cast<Convert>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
               : nullptr;
    WCHAR wide[MAX_PATH];
    if (!convert || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return std::string();
    char* converted = convert(wide);
    if (!converted) return std::string();
    const std::string name = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return name;
}

// The path of a file:// URL, its %XX escapes decoded ("" for another URL).
std::string PathOfFileUrl(const std::string& url) {
    const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::string();
    std::string path;
    for (size_t i = scheme.size(); i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

// The browsers Wine's winebrowser tries in turn (HKCU\Software\Wine\WineBrowser
// "Browsers": Unix commands, each given the page as its last argument), set by a test;
// the session's own setting again when it ends.
class BrowserSetting {
public:
    BrowserSetting() {
        HKEY opened = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
            return;
        key.Reset(opened);
        char value[1024];
        DWORD type = 0, size = sizeof value - 1;
        if (RegQueryValueExA(key.Get(), "Browsers", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            value[size] = 0;
            before = value;
            hadOne = true;
        }
    }
    ~BrowserSetting() {
        if (!key) return;
        if (hadOne) Set(before);
        else RegDeleteValueA(key.Get(), "Browsers");
    }
    BrowserSetting(const BrowserSetting&) = delete;
    BrowserSetting& operator=(const BrowserSetting&) = delete;
    bool Set(const std::string& commands) {
        return key && RegSetValueExA(key.Get(), "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(commands.c_str()),
                                     DWORD(commands.size() + 1)) == ERROR_SUCCESS;
    }

private:
    OwnedRegistryKey key;
    std::string before;
    bool hadOne = false;
};

class WhatIsSaved : public GlintcatcherApp {
protected:
    void SetUp() override { ASSERT_TRUE(helper.Start(Folder())); }

    void StartWithSettings(const std::string& extra) {
        WriteSettings("[SETTINGS]\r\nСнимать активное окно=379\r\nСнимать клиентскую область=377\r\n"
                      "Снимать активное дочернее окно=378\r\nCAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=0\r\n"
                      "PATH_TEMPLATE=" + PathOf("pic$TTL.") + "\r\n" + extra);
        ASSERT_TRUE(Start());
    }
    // The window in front, as after a click on its title bar.
    void BringToFront(HWND window) {
        ASSERT_TRUE(XClickAt(Inside(WindowRect(window), 150, 8)));
        ASSERT_TRUE(WaitFor("the clicked window to be the foreground", waitTimeout,
                            [&] { return GetForegroundWindow() == window; }));
        ASSERT_TRUE(XMoveTo(restingPoint));
    }
    // The picture saved as pic00N.BMP, against the screen at r.
    void ExpectSaved(int index, const RECT& r, const std::string& what) {
        const std::string file = PathOf("pic00" + std::to_string(index) + ".BMP");
        ASSERT_TRUE(WaitForFile(file)) << what << ": no " << file;
        gctest::Pixels saved;
        ASSERT_TRUE(gctest::LoadImagePixels(file, &saved)) << file;
        EXPECT_EQ("", gctest::ComparePixels(ScreenPixels(r), saved))
            << what << ": " << file << " against the screen at " << Text(r);
    }

    WindowsHelper helper;
};

TEST_F(WhatIsSaved, WithMenuDetectionTheClientAreaTakesInTheMenuBarAndNoRowIsLost) {
    StartWithSettings("CHECK_MENU=1\r\n");
    const RECT menuClient = ClientOnScreen(helper.menuHost);
    // The bar starts where the title bar ends. (Wine's GetMenuBarInfo fails on another
    // program's window, and names a rectangle one row lower than the bar in its own.)
    ASSERT_NE(nullptr, GetMenu(helper.menuHost)) << "the helper's window has no menu";
    TITLEBARINFO title = {};
    title.cbSize = sizeof title;
    ASSERT_TRUE(GetTitleBarInfo(helper.menuHost, &title));
    const int barTop = title.rcTitleBar.bottom;
    ASSERT_LT(barTop + 1, menuClient.top) << "no menu bar between the title bar and the client area";

    const struct {
        const char* what;
        HWND front;
        RECT expected;
    } cases[] = {
        {"a window with a menu bar: from the bar's top to the client area's bottom", helper.menuHost,
         RECT{menuClient.left, barTop, menuClient.right, menuClient.bottom}},
        {"a window without one: exactly its client area", helper.pattern, ClientOnScreen(helper.pattern)},
        {"an MDI frame: the active child's client area", helper.frame, ClientOnScreen(helper.child)},
    };
    int index = 0;
    for (const auto& c : cases) {
        BringToFront(c.front);
        PressCombination(clientKey);
        ExpectSaved(index++, c.expected, c.what);
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(WhatIsSaved, CorrectionsThatReachBeyondTheWindowTakeWhatTheScreenShowsThere) {
    // Every edge moved outwards: top and left up and to the left, bottom and right down
    // and to the right, over the desktop around the window.
    StartWithSettings("CORRECT_TOP=-3\r\nCOORECT_LEFT=-5\r\nCORRECT_BOTTOM=10\r\nCORRECT_RIGHT=4\r\n");
    const RECT pattern = WindowRect(helper.pattern);
    BringToFront(helper.pattern);
    PressCombination(activeKey);
    ExpectSaved(0, RECT{pattern.left - 5, pattern.top - 3, pattern.right + 4, pattern.bottom + 10},
                "the active window, corrected");

    BringToFront(helper.frame);
    const RECT child = WindowRect(helper.child);
    PressCombination(mdiChildKey);
    ExpectSaved(1, RECT{child.left - 5, child.top - 3, child.right + 4, child.bottom + 10},
                "the active MDI child, corrected");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(WhatIsSaved, AMaximisedMdiChildIsSavedAsItShowsWithoutTheFramesToolbar) {
    StartWithSettings("");
    BringToFront(helper.frame);
    HWND mdiClient = GetParent(helper.child);
    SendMessageA(mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(helper.child), 0);
    ASSERT_TRUE(WaitFor("the MDI child to maximise", waitTimeout, [&] { return IsZoomed(helper.child) != FALSE; }));
    gctest::PumpMessagesFor(300);
    // The child's own frame and caption lie outside the MDI client, under the toolbar.
    const RECT shown = ClientOnScreen(mdiClient);
    const RECT child = WindowRect(helper.child);
    ASSERT_LT(child.top, shown.top) << "the maximised child's frame is inside the MDI client";

    PressCombination(mdiChildKey);
    ExpectSaved(0, shown, "the maximised MDI child");
    PressCombination(clientKey);
    ExpectSaved(1, ClientOnScreen(helper.child), "the maximised MDI child's client area");
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// error.log's lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(WhatIsSaved, AMinimisedWindowSavesNothingCountsNothingAndSaysWhyInEachMode) {
    StartWithSettings("TOTAL_PICTURES=0\r\n");
    const char minimised[] = "Окно свёрнуто, снимок не сделан";
    // The foreground window stays the minimised one, as after a click on its taskbar
    // button.
    const struct {
        const char* what;
        KeyCombination key;
        HWND front;
        HWND minimise;
    } cases[] = {
        {"the active window", activeKey, helper.pattern, helper.pattern},
        {"the client area", clientKey, helper.pattern, helper.pattern},
        {"the active MDI child of a minimised frame", mdiChildKey, helper.frame, helper.frame},
        {"the client area of a minimised frame's MDI child", clientKey, helper.frame, helper.frame},
        {"a minimised MDI child", mdiChildKey, helper.frame, helper.child},
        {"the client area of a minimised MDI child", clientKey, helper.frame, helper.child},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(c.minimise, SW_RESTORE);
        BringToFront(c.front);
        ShowWindow(c.minimise, SW_MINIMIZE);
        ASSERT_TRUE(WaitFor("the window to minimise", waitTimeout, [&] { return IsIconic(c.minimise) != FALSE; }));
        gctest::PumpMessagesFor(200);
        ASSERT_EQ(c.front, GetForegroundWindow()) << "the minimised window lost the foreground";
        if (c.minimise == helper.child) {
            ASSERT_EQ(helper.child, reinterpret_cast<HWND>(SendMessageA(GetParent(helper.child), WM_MDIGETACTIVE, 0, 0)));
        }

        // The icon back to normal first, so that this case's error shows anew.
        SendTrayMouse(WM_LBUTTONDOWN);
        ASSERT_TRUE(TrayIconShows(TrayPicture::normalIcon));
        PressCombination(c.key);
        ASSERT_TRUE(TrayIconShows(TrayPicture::errorIcon)) << "no error for the minimised window";
        ShowWindow(c.minimise, SW_RESTORE);
    }
    EXPECT_TRUE(FilesEndingWith(Folder(), ".BMP").empty()) << "a minimised window gave a picture";
    EXPECT_EQ(minimised, ReadTrayTip()) << "the tray tip";

    // Shown again, the window is saved under the counter's first number.
    BringToFront(helper.pattern);
    PressCombination(activeKey);
    ExpectSaved(0, WindowRect(helper.pattern), "the active window, shown again");
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("1", Stored("TOTAL_PICTURES"));
    // The same refusal six times: its line, and its five repeats counted once the save
    // ended them.
    const std::vector<std::string> lines = LinesOf(ReadFile("error.log"));
    ASSERT_EQ(2u, lines.size()) << "error.log: " << ReadFile("error.log");
    EXPECT_NE(std::string::npos, lines[0].find(std::string("\"") + minimised + "\"")) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find(std::string("\"") + minimised + "\" ещё 5 раз")) << lines[1];
}

// The tips the shell shows now.
std::vector<HWND> ShownTips() {
    DWORD shell = 0;
    GetWindowThreadProcessId(Taskbar(), &shell);
    return ProcessWindows(shell, TOOLTIPS_CLASSA, true);
}

// The part r of two pictures of the screen (taken at the origin) against each other,
// except in the rows and columns of the overlay's cross through the pointer; "" when
// they agree.
std::string CompareBesideCross(const gctest::Pixels& expected, const gctest::Pixels& actual, const RECT& r,
                               POINT pointer) {
    const int reach = MulDiv(8, ScreenDpi(), 96);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (std::abs(y - pointer.y) < reach || std::abs(x - pointer.x) < reach) continue;
            if (expected.At(x, y) == actual.At(x, y)) continue;
            char text[96];
            std::snprintf(text, sizeof text, "pixel (%d,%d): expected %06lX, got %06lX", x, y,
                          static_cast<unsigned long>(expected.At(x, y)), static_cast<unsigned long>(actual.At(x, y)));
            return text;
        }
    return "";
}

TEST_F(WhatIsSaved, TheOverlayFromTheTrayMenuFreezesTheScreenWithoutTheMenuAndTheTip) {
    StartWithSettings("");
    TrayPlace icon;
    ASSERT_TRUE(FindProgramTrayIcon(&icon));
    const POINT centre = {(icon.rect.left + icon.rect.right) / 2, (icon.rect.top + icon.rect.bottom) / 2};
    std::vector<MenuEntry> tray = ProgramMenu(134, 0);
    size_t snapshot = 0;
    while (snapshot < tray.size() && tray[snapshot].text != "Снимок") ++snapshot;
    ASSERT_LT(snapshot, tray.size()) << Describe(tray);
    const RECT desktop = WindowRect(GetDesktopWindow());

    // How soon the screen below the menu repaints varies: a few rounds.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The user works in another program, which the menu gives the front back to.
        BringToFront(helper.frame);
        WaitFor("no tip shown", 5000, [&] { return ShownTips().empty(); });
        const gctest::Pixels clean = ScreenPixels(desktop);

        // The pointer rests on the icon until its tip shows, then the right button there.
        // The tip shows after the pointer has rested a while; a small move now and then
        // starts that rest again should a tip have been dismissed.
        RECT tip = {};
        DWORD lastMove = 0;
        ASSERT_TRUE(WaitFor("the tip over the tray icon", waitTimeout, [&] {
            if (!lastMove || GetTickCount() - lastMove >= 2000) {
                if (!XMoveTo({centre.x - 1, centre.y}) || !XMoveTo(centre)) return false;
                lastMove = GetTickCount();
            }
            for (HWND t : ShownTips()) tip = WindowRect(t);
            return !IsRectEmpty(&tip);
        }));
        ASSERT_TRUE(XClickAt(centre, 3));
        HWND popup = WaitForPopupMenu(App().Id());
        ASSERT_NE(nullptr, popup) << "a right click on the tray icon opened no menu";
        const RECT menu = WindowRect(popup);
        // Its items painted before one is chosen.
        gctest::PumpMessagesFor(300);
        ChooseByKeyboard(tray, snapshot);

        // The overlay covers the desktop with its frozen picture.
        HWND overlay = nullptr;
        ASSERT_TRUE(WaitFor("the overlay of \"Снимок\" covering the desktop", waitTimeout, [&] {
            for (HWND w : ProcessWindows(App().Id(), "#32770", true)) {
                RECT r = WindowRect(w);
                if (EqualRect(&r, &desktop)) overlay = w;
            }
            return overlay != nullptr;
        }));
        Answers(overlay);
        gctest::PumpMessagesFor(300);
        // Beside the cross through the pointer, which rests on the icon.
        const gctest::Pixels frozen = ScreenPixels(desktop);
        EXPECT_EQ("", CompareBesideCross(clean, frozen, menu, centre))
            << "the overlay's picture where the tray menu stood, " << Text(menu);
        EXPECT_EQ("", CompareBesideCross(clean, frozen, tip, centre))
            << "the overlay's picture where the icon's tip stood, " << Text(tip);

        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitUntilGone(overlay));
    }
    EXPECT_TRUE(FilesEndingWith(Folder(), ".BMP").empty()) << "Esc saved a picture";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// The taskbar's visible buttons: one per window it lists, besides its own.
std::vector<HWND> TaskbarButtons() {
    std::vector<HWND> shown;
    for (HWND b = GetWindow(Taskbar(), GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
        if (IsWindowVisible(b) && ClassOf(b) == "Button") shown.push_back(b);
    return shown;
}

// Waits until the taskbar shows this many buttons; the one that is not among the earlier
// ones, when there is one.
::testing::AssertionResult TaskbarShows(size_t buttons, const std::vector<HWND>& earlier, HWND* added = nullptr) {
    std::vector<HWND> seen;
    ::testing::AssertionResult shown = WaitFor(std::to_string(buttons) + " taskbar buttons", waitTimeout,
                                               [&] { return (seen = TaskbarButtons()).size() == buttons; });
    if (!shown) return shown << "; saw " << seen.size();
    for (HWND b : seen)
        if (added && std::find(earlier.begin(), earlier.end(), b) == earlier.end()) *added = b;
    return shown;
}

TEST_F(WhatIsSaved, TheSettingsDialogHasATaskbarButtonThatBringsItBackFromBehindAnotherWindow) {
    StartWithSettings("");
    const std::vector<HWND> before = TaskbarButtons();
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    HWND button = nullptr;
    ASSERT_TRUE(TaskbarShows(before.size() + 1, before, &button)) << "with the settings dialog open";
    ASSERT_NE(nullptr, button);
    // Listed as an application's window, as the taskbar and Alt+Tab list them.
    EXPECT_FALSE(GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "the dialog is a tool window";
    EXPECT_EQ(nullptr, GetWindow(dialog, GW_OWNER)) << "the dialog has an owner, which Wine's taskbar leaves out";

    // Behind another window, a click on its button brings it back.
    BringToFront(helper.pattern);
    ASSERT_TRUE(XClickAt(Inside(WindowRect(button), 20, 8)));
    EXPECT_TRUE(WaitForForeground(dialog)) << "the dialog's taskbar button did not bring it to the front";
    ASSERT_TRUE(XMoveTo(restingPoint));

    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_TRUE(TaskbarShows(before.size(), before)) << "after the dialog closed";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(WhatIsSaved, TheGuideGoesToTheBrowserAndOneThatCannotStartIsNamedWithItsPathInTheTipAndTheLog) {
    // The guide is where the program looks for it.
    const std::string exe = GlintcatcherExe();
    const std::string guide = exe.substr(0, exe.find_last_of("\\/") + 1) + "help\\readme.html";
    ASSERT_TRUE(CreateDirectoryA(PathOf("help").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(guide.c_str(), PathOf("help\\readme.html").c_str(), TRUE)) << guide;
    // The browsers of this test, whatever the machine has: a shell script that records the
    // page it was asked to open, and a command that cannot be started, as where there is
    // no browser at all.
    const std::string asked = PathOf("asked.txt");
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("browser.sh"), "#!/bin/sh\nprintf '%s\\n' \"$2\" >\"$1.part\" && mv \"$1.part\" \"$1\"\n"));
    const std::string recorder = UnixName(PathOf("browser.sh")), record = UnixName(asked);
    const std::string page = UnixName(PathOf("help\\readme.html")), none = UnixName(PathOf("no-browser"));
    ASSERT_FALSE(recorder.empty()) << "no Unix names: the test needs Wine";
    BrowserSetting browsers;
    StartWithSettings("");
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    // Sent rather than posted: it returns once the program has judged the browser's start.
    const auto chooseGuide = [&] {
        DWORD_PTR result = 0;
        return SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(CMD_DLG_GUIDE, 0), 0, SMTO_NORMAL, 60000,
                                   &result) != 0;
    };

    ASSERT_TRUE(browsers.Set("/bin/sh \"" + recorder + "\" \"" + record + "\""));
    ASSERT_TRUE(chooseGuide());
    ASSERT_TRUE(WaitForFile(asked)) << "the browser was not asked to open anything";
    std::string url = ReadFile("asked.txt");
    url.erase(url.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(page, PathOfFileUrl(url)) << "the browser was asked to open " << url;
    EXPECT_FALSE(HasFile("error.log")) << "logged with the browser started: " << ReadFile("error.log");

    ASSERT_TRUE(browsers.Set("\"" + none + "\""));
    ASSERT_TRUE(chooseGuide());
    const std::string told = "Браузер не открыл руководство: " + PathOf("help\\readme.html");
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "nothing logged when no browser could show the guide";
    const std::string log = ReadFile("error.log");
    EXPECT_NE(std::string::npos, log.find("\"" + told + "\"")) << "expected the line to name the guide: " << log;
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    EXPECT_EQ(told, ReadTrayTip()) << "the tray tip";
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
