// Start-up, the hidden main window, the tray icon and its menu, exit, and the hotkeys
// that the settings file assigns, driven from outside the real program.
#include "driver/Driver.h"

#include <shellapi.h>

#include <algorithm>

using namespace gce2e;

namespace {

const char productTitle[] = "Glintcatcher v3.1";
// Shift+F5 as settings.ini stores it: no Ctrl, which would ask for the where-to-save menu.
const WORD desktopHotkeyCode = 372;

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += (all.empty() ? "\"" : ", \"") + t + "\"";
    return "[" + all + "]";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Startup : public GlintcatcherApp {
protected:
    // settings.ini with the whole-desktop hotkey and pictures going to shots\picNNN.
    void WriteDesktopHotkeySettings() {
        WriteSettings("[SETTINGS]\r\n"
                      "Снимать весь экран=" + std::to_string(desktopHotkeyCode) + "\r\n"
                      "PATH_TEMPLATE=" + PathOf("shots\\pic$TTL.") + "\r\n");
    }
};

TEST_F(Startup, SecondStartReportsTheRunningInstanceAndEndsWithZero) {
    ASSERT_TRUE(Start());

    AppProcess* second = Launch();
    HWND box = WaitForProcessWindow(second->Id(), "#32770", true);
    ASSERT_NE(nullptr, box) << "the second process showed no message box";
    DialogView view = ReadDialog(box);
    EXPECT_EQ(productTitle, view.caption);
    EXPECT_NE(view.texts.end(), std::find(view.texts.begin(), view.texts.end(), "Glintcatcher уже запущен"))
        << "the message box says " << Joined(view.texts);
    EXPECT_TRUE(ProcessWindows(second->Id(), "GC_Window", false).empty())
        << "the second process made a main window of its own";

    ASSERT_TRUE(PressDialogButton(box, IDOK)) << "the message box has the buttons " << Joined(view.buttons);
    EXPECT_EQ(0, second->WaitForExit());

    EXPECT_TRUE(App().IsRunning()) << "the first instance ended";
    EXPECT_TRUE(Answers(Window())) << "the first instance's main window no longer answers";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Startup, RunsWithAHiddenMainWindowAndTheNormalTrayIcon) {
    ASSERT_TRUE(Start());

    EXPECT_EQ("GC_Window", ClassOf(Window()));
    EXPECT_EQ("", TextOf(Window()));
    EXPECT_FALSE(IsWindowVisible(Window())) << "the main window is shown";
    EXPECT_TRUE(ProcessWindows(App().Id(), nullptr, true).empty()) << "the program shows a window";

    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    EXPECT_EQ(productTitle, ReadTrayTip());
}

TEST_F(Startup, TrayMenuIsSubMenuZeroAtThePointerAndExitWritesTheSettings) {
    const std::vector<MenuEntry> tray = ProgramMenu(134, 0);
    EXPECT_EQ("[32799 \"Настройка\"; 32800 \"Снимок\"; separator; 32784 \"About\"; separator; 32785 \"Выход\"]",
              Describe(tray));
    ASSERT_FALSE(tray.empty());
    ASSERT_FALSE(HasFile("settings.ini"));
    ASSERT_TRUE(Start());

    PopupView expected;
    ASSERT_TRUE(ViewOfOwnPopup(134, 0, restingPoint, &expected)) << "the driver could not show the menu itself";
    HWND popup = OpenTrayMenu(restingPoint);
    ASSERT_NE(nullptr, popup);
    RECT shown = {};
    GetWindowRect(popup, &shown);
    EXPECT_EQ(restingPoint.x, shown.left) << "the popup's top-left corner is not at the pointer";
    EXPECT_EQ(restingPoint.y, shown.top) << "the popup's top-left corner is not at the pointer";
    EXPECT_EQ("", CompareWithPopup(popup, expected)) << "the program's popup is not sub-menu 0 of menu 134";

    ChooseByKeyboard(tray, tray.size() - 1);  // "Выход"
    EXPECT_EQ(0, App().WaitForExit());
    const std::string settings = ReadFile("settings.ini");
    EXPECT_TRUE(Contains(settings, "[SETTINGS]")) << "settings.ini after exit: \"" << settings << "\"";
    EXPECT_TRUE(Contains(settings, "TOTAL_PICTURES=0")) << "settings.ini after exit: \"" << settings << "\"";
}

TEST_F(Startup, RightClickOnTheRealIconOpensTheMenuAndEscapeClosesIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    TrayPlace icon;
    ASSERT_TRUE(FindProgramTrayIcon(&icon));

    ClickAt({(icon.rect.left + icon.rect.right) / 2, (icon.rect.top + icon.rect.bottom) / 2}, true);
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "a right click on the icon opened no popup menu";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitForNoPopupMenu(App().Id())) << "Escape did not close the tray menu";

    EXPECT_TRUE(Answers(Window()));
    EXPECT_FALSE(HasFile("settings.ini")) << "closing the menu ran the exit command";
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Startup, TaskbarCreatedAddsTheIconAgainWithTheTitleTip) {
    // Starts in the error state (a hotkey that is taken), which the new icon does not keep.
    HeldHotkey taken(FromControlForm(desktopHotkeyCode));
    ASSERT_TRUE(taken.Held());
    WriteDesktopHotkeySettings();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TrayIconShows(TrayPicture::errorIcon)) << "the start-up error shows no icon 137";

    // The shell lost the icon, as when it restarts.
    NOTIFYICONDATAA lost = {};
    lost.cbSize = NOTIFYICONDATAA_V2_SIZE;
    lost.hWnd = Window();
    lost.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &lost));
    ASSERT_TRUE(TrayIconShows(TrayPicture::nothing)) << "the icon is still shown after NIM_DELETE";

    SendNotifyMessageA(Window(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon)) << "no icon 130 after TaskbarCreated";
    EXPECT_EQ(productTitle, ReadTrayTip());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Startup, CommandWithANotificationCodeMatchesNothing) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TrayIconShows(TrayPicture::normalIcon));

    for (WORD code : {WORD(1), WORD(0x8000), WORD(0xFFFF)}) {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutA(Window(), WM_COMMAND, MAKEWPARAM(32785, code), 0, SMTO_ABORTIFHUNG,
                                        waitTimeout, &result))
            << "WM_COMMAND 32785 with high word " << code << " was not answered";
        // Exit would have removed the icon and written settings.ini before answering.
        EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon, 0)) << "high word " << code;
        EXPECT_FALSE(HasFile("settings.ini")) << "high word " << code;
        EXPECT_TRUE(App().IsRunning()) << "high word " << code;
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Startup, HotkeyFromTheSettingsIsTakenAndCapturesTheDesktop) {
    const KeyCombination hotkey = FromControlForm(desktopHotkeyCode);
    ASSERT_TRUE(CanRegisterHotkey(hotkey)) << Describe(hotkey) << " is taken before the program starts";
    WriteDesktopHotkeySettings();
    ASSERT_TRUE(Start());

    EXPECT_FALSE(CanRegisterHotkey(hotkey)) << "the program did not register " << Describe(hotkey);
    PressCombination(hotkey);
    const std::string picture = PathOf("shots\\pic000.PNG");
    ASSERT_TRUE(WaitForFile(picture)) << "no picture " << picture << " after " << Describe(hotkey)
                                      << "; files there: " << Joined(FilesEndingWith(Folder(), ""));
    gctest::Pixels pixels;
    ASSERT_TRUE(gctest::LoadImagePixels(picture, &pixels)) << picture << " is no readable picture";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), pixels.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), pixels.height);

    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(CanRegisterHotkey(hotkey)) << Describe(hotkey) << " is still taken after exit";
    const std::string settings = ReadFile("settings.ini");
    EXPECT_TRUE(Contains(settings, "Снимать весь экран=" + std::to_string(desktopHotkeyCode))) << "settings.ini after exit: \"" << settings << "\"";
    EXPECT_TRUE(Contains(settings, "TOTAL_PICTURES=1")) << "settings.ini after exit: \"" << settings << "\"";
}

TEST_F(Startup, HotkeyHeldByAnotherProgramIsLoggedShownAndKept) {
    HeldHotkey taken(FromControlForm(desktopHotkeyCode));
    ASSERT_TRUE(taken.Held());
    WriteDesktopHotkeySettings();
    ASSERT_FALSE(HasFile("error.log"));
    ASSERT_TRUE(Start());

    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "no error.log after the failed registration";
    const std::string log = ReadFile("error.log");
    EXPECT_TRUE(Contains(log, "\"LoadSettingsFromFile:\" регистрация «Снимать весь экран» ")) << "error.log: \"" << log << "\"";
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon)) << "the error shows no icon 137";
    const std::string tip = ReadTrayTip();
    EXPECT_TRUE(Contains(tip, "LoadSettingsFromFile:")) << "the error tip is \"" << tip << "\"";

    // A left click on the icon puts the normal icon and title back.
    SendTrayMouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon)) << "a left click did not restore icon 130";
    EXPECT_EQ(productTitle, ReadTrayTip());

    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::string settings = ReadFile("settings.ini");
    // The assignment is the user's: it may be free at the next start.
    EXPECT_TRUE(Contains(settings, "Снимать весь экран=" + std::to_string(desktopHotkeyCode))) << "settings.ini after exit: \"" << settings << "\"";
}

TEST_F(Startup, ACurrentDirectoryTooLongForTheSettingsPathStopsTheStart) {
    // Nested folders up to a path that fits, but not with "\settings.ini" behind it.
    const size_t target = 250;  // 250 + 13 characters do not fit in 259
    std::string folder = Folder();
    while (folder.size() + 1 < target) {
        folder += "\\" + std::string(std::min<size_t>(40, target - folder.size() - 1), 'd');
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << folder;
    }
    ASSERT_LT(folder.size(), size_t(MAX_PATH));

    AppProcess app;
    ASSERT_TRUE(app.Launch(GlintcatcherExe(), folder));
    HWND box = WaitForProcessWindow(app.Id(), "#32770", true);
    ASSERT_NE(nullptr, box) << "no message box for a current directory of " << folder.size() << " characters";
    DialogView view = ReadDialog(box);
    EXPECT_EQ(productTitle, view.caption);
    EXPECT_NE(view.texts.end(), std::find_if(view.texts.begin(), view.texts.end(), [](const std::string& t) {
        return Contains(t, "settings.ini");
    })) << "the message box says " << Joined(view.texts);
    ASSERT_TRUE(PressDialogButton(box, IDOK));
    EXPECT_EQ(1, app.WaitForExit());
    EXPECT_FALSE(gctest::FileExists(folder + "\\settings.ini"));
    EXPECT_FALSE(gctest::FileExists(folder + "\\error.log"));
}

}  // namespace
