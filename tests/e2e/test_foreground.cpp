// The window the user works in stays the foreground window across the program's popup
// menus: after the tray menu or the where-to-save menu closes, chosen or dismissed, the
// next active-window capture takes that window, not the program's hidden one. Driven
// from outside the real program, with a window of another thread as the user's window.
#include "driver/Driver.h"

using namespace gce2e;

namespace {

// Shift+F6 on the active-window slot; every capture asks where to save.
const char settings[] = "[SETTINGS]\r\nСнимать активное окно=373\r\nSHOW_WHERE_SAVE_MENU=1\r\n"
                        "CAPTURE_WITH_CURSOR=0\r\n";
const KeyCombination shiftF6 = {MOD_SHIFT, VK_F6};

// Positions in the where-to-save menu (the separator counts).
enum WhereToSave { usual = 0, discard = 5 };

// A plain window on a thread of its own that keeps pumping messages, as another
// program's window would: it answers activation while the test waits.
class UsersWindow {
public:
    explicit UsersWindow(RECT at) : rect(at) {
        ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
        WaitForSingleObject(ready, waitTimeout);
    }
    ~UsersWindow() {
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, waitTimeout);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    HWND Get() const { return window; }
    // Asks its own thread to bring it to the front, then waits until it is the foreground.
    bool BringForward() {
        PostThreadMessageA(threadId, WM_APP, 0, 0);
        return IsForeground();
    }
    // Waits until it is the foreground window.
    bool IsForeground() {
        return WaitFor("the user's window to be the foreground", waitTimeout,
                       [&] { return GetForegroundWindow() == window; });
    }

private:
    static DWORD WINAPI Run(void* self) { return static_cast<UsersWindow*>(self)->Loop(); }
    DWORD Loop() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = CreateSolidBrush(RGB(200, 120, 40));
        windowClass.lpszClassName = "GcUsersWindow";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, windowClass.lpszClassName, "Работа пользователя", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
        SetForegroundWindow(window);
        SetEvent(ready);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == nullptr && message.message == WM_APP) SetForegroundWindow(window);
            DispatchMessageA(&message);
        }
        DestroyWindow(window);
        UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
        DeleteObject(windowClass.hbrBackground);
        return 0;
    }

    RECT rect;
    HWND window = nullptr;
    HANDLE ready = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};

class Foreground : public GlintcatcherApp {
protected:
    // The user's window as the screen shows it now.
    gctest::Pixels OnScreen(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return gctest::ScreenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // An active-window capture through "Как обычно": it must be the user's window.
    void CaptureSavesTheUsersWindow(UsersWindow& users, const std::string& name, const char* after) {
        SCOPED_TRACE(after);
        ASSERT_EQ(users.Get(), GetForegroundWindow()) << "the user's window is not in front " << after;
        const gctest::Pixels expected = OnScreen(users.Get());
        PressCombination(shiftF6);
        ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "no where-to-save menu";
        ChooseByKeyboard(ProgramMenu(134, 2), usual);
        ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
        ASSERT_TRUE(WaitForFile(PathOf(name))) << name << "; " << ReadFile("error.log");
        gctest::Pixels seen;
        ASSERT_TRUE(gctest::LoadImagePixels(PathOf(name), &seen));
        EXPECT_EQ("", gctest::ComparePixels(expected, seen)) << name << " is not the user's window";
        EXPECT_TRUE(users.IsForeground()) << "the user's window lost the front after \"Как обычно\"";
    }
};

TEST_F(Foreground, TheUsersWindowIsInFrontAgainAfterEachMenu) {
    WriteSettings(std::string(settings) + "PATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);
    UsersWindow users({420, 320, 740, 560});
    ASSERT_NE(nullptr, users.Get());
    ASSERT_TRUE(users.BringForward()) << "the user's window cannot be brought to the front";

    // The where-to-save menu, an item chosen.
    CaptureSavesTheUsersWindow(users, "img000.PNG", "at the start");

    // The where-to-save menu, dismissed with Esc and with "Отмена".
    PressCombination(shiftF6);
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id()));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_TRUE(users.IsForeground()) << "after the where-to-save menu was dismissed";
    CaptureSavesTheUsersWindow(users, "img001.PNG", "after Esc in the where-to-save menu");

    PressCombination(shiftF6);
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id()));
    ChooseByKeyboard(ProgramMenu(134, 2), discard);
    ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_TRUE(users.IsForeground()) << "after \"Отмена\" in the where-to-save menu";
    CaptureSavesTheUsersWindow(users, "img002.PNG", "after \"Отмена\" in the where-to-save menu");

    // The tray menu, dismissed.
    ASSERT_NE(nullptr, OpenTrayMenu());
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_TRUE(users.IsForeground()) << "after the tray menu was dismissed";
    CaptureSavesTheUsersWindow(users, "img003.PNG", "after Esc in the tray menu");

    // The tray menu opened by a real right click on the icon, dismissed.
    TrayPlace icon;
    ASSERT_TRUE(FindProgramTrayIcon(&icon));
    ClickAt({(icon.rect.left + icon.rect.right) / 2, (icon.rect.top + icon.rect.bottom) / 2}, true);
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "a right click on the icon opened no menu";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_TRUE(users.IsForeground()) << "after the tray menu of a click was dismissed";
    MoveMouseTo(restingPoint);
    CaptureSavesTheUsersWindow(users, "img004.PNG", "after Esc in the tray menu of a click");

    EXPECT_EQ(5u, FilesEndingWith(Folder(), ".PNG").size());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
