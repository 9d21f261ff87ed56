// The tray icon by the notification area's rules: the events of a version 4 shell (a
// keyboard user's Enter and menu key among them), a shell that takes the icon only some
// time after the program started, and the icon's size at the DPI the program runs at.
#include "driver/Driver.h"

#include "res/resource.h"

#include <shellapi.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace gce2e;

namespace {

const char productTitle[] = "Glintcatcher v3.1";
// Shift+F5 as settings.ini stores it.
const WORD desktopHotkeyCode = 372;

// ---------------------------------------------------------------------------------
// A notification area of the test's own, spoken to as Wine's shell32 speaks to one:
// Shell_NotifyIcon hands the request to the first top-level "Shell_TrayWnd" window as
// WM_COPYDATA (dwData the NIM_ command, the record below followed by the icon's bits)
// and returns what the window answers. Topmost, this one is found before the desktop's
// own. Until Accept() it refuses every request, as a shell that is not up yet.

// Wine's record of a request (programs/explorer/systray.c, struct notify_data).
struct WineNotifyData {
    LONG hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uVersion;  // shares its place with uTimeout
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    UINT width;  // of the icon whose bits follow
    UINT height;
    UINT planes;
    UINT bpp;
};

struct Request {
    DWORD command = 0;  // NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_SETVERSION
    bool accepted = false;
    UINT id = 0;
    UINT flags = 0;
    UINT callback = 0;
    UINT version = 0;
    UINT iconWidth = 0;  // 0: no icon came with it
    UINT iconHeight = 0;
    std::string tip;
};

class OwnNotificationArea {
public:
    OwnNotificationArea() {
        thread = std::thread([this] { Run(); });
        WaitFor("the test's own notification area window", waitTimeout, [&] { return window != nullptr; });
    }
    ~OwnNotificationArea() {
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        thread.join();
    }
    OwnNotificationArea(const OwnNotificationArea&) = delete;
    OwnNotificationArea& operator=(const OwnNotificationArea&) = delete;

    bool IsUp() const { return window != nullptr && FindWindowA("Shell_TrayWnd", nullptr) == window; }
    void Accept() { accepting = true; }
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(guard);
        return requests;
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(guard);
        requests.clear();
    }
    // Polls until the requests so far satisfy the condition.
    ::testing::AssertionResult WaitForRequests(const char* description,
                                               const std::function<bool(const std::vector<Request>&)>& condition) {
        return gce2e::WaitFor(description, waitTimeout, [&] { return condition(Requests()); });
    }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<OwnNotificationArea*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) return self->Take(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        if (message == WM_CLOSE) {
            DestroyWindow(hwnd);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    LRESULT Take(const COPYDATASTRUCT& data) {
        if (data.cbData < sizeof(WineNotifyData)) return FALSE;
        const auto& record = *static_cast<const WineNotifyData*>(data.lpData);
        Request request;
        request.command = DWORD(data.dwData);
        request.accepted = accepting;
        request.id = record.uID;
        request.flags = record.uFlags;
        request.callback = record.uCallbackMessage;
        request.version = record.uVersion;
        if ((record.uFlags & NIF_ICON) && data.cbData > sizeof record) {
            request.iconWidth = record.width;
            request.iconHeight = record.height;
        }
        char tip[256] = {};
        WideCharToMultiByte(CP_ACP, 0, record.szTip, -1, tip, sizeof tip - 1, nullptr, nullptr);
        request.tip = tip;
        std::lock_guard<std::mutex> lock(guard);
        requests.push_back(request);
        return request.accepted ? TRUE : FALSE;
    }

    void Run() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Shell_TrayWnd";
        RegisterClassW(&windowClass);
        HWND created = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 1, 1,
                                       nullptr, nullptr, windowClass.hInstance, this);
        window = created;
        if (!created) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        UnregisterClassW(L"Shell_TrayWnd", windowClass.hInstance);
    }

    std::thread thread;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> accepting{false};
    std::mutex guard;
    std::vector<Request> requests;
};

size_t Count(const std::vector<Request>& requests, DWORD command, bool accepted) {
    size_t count = 0;
    for (const Request& r : requests)
        if (r.command == command && r.accepted == accepted) ++count;
    return count;
}

// The system DPI that processes started from now on take, until destroyed.
class SystemDpiForNewProcesses {
public:
    explicit SystemDpiForNewProcesses(DWORD dpi) {
        DWORD size = sizeof previous;
        hadValue = RegGetValueA(HKEY_CURRENT_USER, key, "LogPixels", RRF_RT_REG_DWORD, nullptr, &previous, &size) ==
                   ERROR_SUCCESS;
        RegSetKeyValueA(HKEY_CURRENT_USER, key, "LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    ~SystemDpiForNewProcesses() {
        if (hadValue) RegSetKeyValueA(HKEY_CURRENT_USER, key, "LogPixels", REG_DWORD, &previous, sizeof previous);
        else RegDeleteKeyValueA(HKEY_CURRENT_USER, key, "LogPixels");
    }
    SystemDpiForNewProcesses(const SystemDpiForNewProcesses&) = delete;
    SystemDpiForNewProcesses& operator=(const SystemDpiForNewProcesses&) = delete;

private:
    static constexpr const char* key = "Control Panel\\Desktop";
    DWORD previous = 0;
    bool hadValue = false;
};

POINT CentreOf(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

using Tray = GlintcatcherApp;

// ---------------------------------------------------------------------------------
// The desktop's own shell, and the events it sends at version 4

TEST_F(Tray, TheKeyboardsSelectRestoresTheTipAndItsMenuKeyOpensTheMenuAtTheAnchor) {
    HeldHotkey taken(FromControlForm(desktopHotkeyCode));
    ASSERT_TRUE(taken.Held());
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=" + std::to_string(desktopHotkeyCode) + "\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TrayIconShows(TrayPicture::errorIcon)) << "the start-up error shows no icon 137";
    TrayPlace icon;
    ASSERT_TRUE(FindProgramTrayIcon(&icon));

    // Enter or Space on the focused icon.
    SendTrayEvent(Window(), NIN_KEYSELECT, CentreOf(icon.rect));
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon)) << "NIN_KEYSELECT did not restore icon 130";
    EXPECT_EQ(productTitle, ReadTrayTip());

    // Shift+F10 or the menu key: WM_CONTEXTMENU alone, at a point away from the pointer.
    const POINT anchor = {520, 330};
    MoveMouseTo(restingPoint);
    SendTrayEvent(Window(), WM_CONTEXTMENU, anchor);
    HWND popup = WaitForPopupMenu(App().Id());
    ASSERT_NE(nullptr, popup) << "WM_CONTEXTMENU opened no tray menu";
    const RECT shown = WindowRect(popup);
    EXPECT_EQ(anchor.x, shown.left) << "the tray menu is not at the event's anchor";
    EXPECT_EQ(anchor.y, shown.top) << "the tray menu is not at the event's anchor";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Tray, ARealDoubleClickOnTheIconOpensTheSettingsDialog) {
    WriteSettings("[SETTINGS]\r\nON_DBL_SHOW_MAIN=1\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    TrayPlace icon;
    ASSERT_TRUE(FindProgramTrayIcon(&icon));
    ClickAt(CentreOf(icon.rect), false, true);
    HWND dialog = WaitForDialog(App().Id(), "Настройки:");
    ASSERT_NE(nullptr, dialog) << "a double-click on the icon opened no settings dialog";
    MoveMouseTo(restingPoint);
    Click(dialog, IDC_CANCEL);
    EXPECT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// ---------------------------------------------------------------------------------
// A notification area of the test's own

TEST_F(Tray, AShellThatTakesTheIconOnlyLaterGetsItWithoutTaskbarCreatedAndWithTheErrorTip) {
    OwnNotificationArea area;
    ASSERT_TRUE(area.IsUp()) << "the test's notification area is not the one Shell_NotifyIcon finds";
    // An error at start-up, while there is no icon to show it.
    HeldHotkey taken(FromControlForm(desktopHotkeyCode));
    ASSERT_TRUE(taken.Held());
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=" + std::to_string(desktopHotkeyCode) + "\r\n");
    ASSERT_TRUE(Start());

    // The first try and one more, while the shell refuses.
    EXPECT_TRUE(area.WaitForRequests("a second refused NIM_ADD",
                                     [](const std::vector<Request>& r) { return Count(r, NIM_ADD, false) >= 2; }))
        << "the program did not try again to add its icon";
    area.Accept();
    ASSERT_TRUE(area.WaitForRequests("an accepted NIM_ADD",
                                     [](const std::vector<Request>& r) { return Count(r, NIM_ADD, true) == 1; }))
        << "the icon was never added once the shell took it";
    // The version request follows the add at once, but arrives on its own.
    EXPECT_TRUE(area.WaitForRequests("a request after the accepted NIM_ADD", [](const std::vector<Request>& r) {
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].command == NIM_ADD && r[i].accepted) return i + 1 < r.size();
        return false;
    }));
    const std::vector<Request> requests = area.Requests();
    size_t added = 0;
    while (requests[added].command != NIM_ADD || !requests[added].accepted) ++added;
    const Request& add = requests[added];
    EXPECT_EQ(1u, add.id);
    EXPECT_EQ(UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP), add.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_GE(add.callback, UINT(WM_APP)) << "the callback message is not the program's own";
    EXPECT_LT(add.callback, 0xC000u) << "the callback message is not the program's own";
    EXPECT_NE(std::string::npos, add.tip.find("LoadSettingsFromFile:")) << "the icon came without the error: " << add.tip;
    ASSERT_LT(added + 1, requests.size()) << "no version was asked for after the icon was added";
    EXPECT_EQ(DWORD(NIM_SETVERSION), requests[added + 1].command);
    EXPECT_EQ(UINT(NOTIFYICON_VERSION_4), requests[added + 1].version);

    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(area.WaitForRequests("an accepted NIM_DELETE",
                                     [](const std::vector<Request>& r) { return Count(r, NIM_DELETE, true) == 1; }))
        << "exit did not remove the icon";
    EXPECT_EQ(1u, Count(area.Requests(), NIM_ADD, true)) << "the icon was added again after it was in";
}

TEST_F(Tray, TheIconHasTheSmallIconSizeOfTheDpiTheProgramRunsAt) {
    OwnNotificationArea area;
    ASSERT_TRUE(area.IsUp()) << "the test's notification area is not the one Shell_NotifyIcon finds";
    area.Accept();
    // A taken hotkey: the error icon follows the normal one.
    HeldHotkey taken(FromControlForm(desktopHotkeyCode));
    ASSERT_TRUE(taken.Held());
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=" + std::to_string(desktopHotkeyCode) + "\r\n");
    const struct {
        DWORD dpi;
        UINT size;  // SM_CXSMICON at that DPI
    } cases[] = {{96, 16}, {144, 24}};
    for (const auto& c : cases) {
        area.Forget();
        {
            SystemDpiForNewProcesses dpi(c.dpi);
            ASSERT_TRUE(Start()) << c.dpi << " DPI";
        }
        ASSERT_TRUE(area.WaitForRequests("the icon added and changed", [](const std::vector<Request>& r) {
            return Count(r, NIM_ADD, true) == 1 && Count(r, NIM_MODIFY, true) >= 1;
        })) << c.dpi << " DPI: no icon added and changed to the error icon";
        for (const Request& r : area.Requests()) {
            if (!r.iconWidth) continue;
            EXPECT_EQ(c.size, r.iconWidth) << c.dpi << " DPI, request " << r.command;
            EXPECT_EQ(c.size, r.iconHeight) << c.dpi << " DPI, request " << r.command;
        }
        EXPECT_EQ(0, ExitThroughTrayMenu()) << c.dpi << " DPI";
    }
}

}  // namespace
