#include "app/TrayIcon.h"
#include "res/resource.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

TEST(CopyTextFitting, KeepsTheBeginningAndEndsWithAnEllipsisWhenTooLong) {
    struct Case { size_t textLength; size_t size; std::string expectedEnd; size_t expectedLength; };
    const Case cases[] = {
        {10, 128, "xxx", 10}, {127, 128, "xxx", 127}, {128, 128, "...", 127}, {400, 250, "...", 249},
    };
    for (const Case& c : cases) {
        std::string text(c.textLength, 'x');
        char buffer[260];
        std::memset(buffer, '#', sizeof buffer);
        CopyTextFitting(buffer, c.size, text.c_str());
        std::string result = buffer;
        EXPECT_EQ(c.expectedLength, result.size()) << c.textLength;
        EXPECT_EQ(c.expectedEnd, result.substr(result.size() - 3)) << c.textLength;
        EXPECT_EQ('#', buffer[c.size]) << "wrote past the buffer for " << c.textLength;
    }
}

SIZE IconSize(HICON icon) {
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) return {0, 0};
    BITMAP bitmap = {};
    GetObject(info.hbmMask, sizeof bitmap, &bitmap);
    const SIZE size = {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}

class TrayIconInTheShell : public ::testing::Test {
protected:
    void SetUp() override {
        owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, owner);
    }
    void TearDown() override {
        tray.Delete();
        DestroyWindow(owner);
    }
    HWND owner = nullptr;
    TrayIcon tray;
};

TEST_F(TrayIconInTheShell, IsAddedWithAnAppMessageVersion4AndTheSmallIconSize) {
    ASSERT_TRUE(tray.Add(owner, "Glintcatcher v3.1", IDI_TRAY_NORMAL));
    EXPECT_TRUE(tray.IsShown());
    EXPECT_TRUE(tray.HasVersion4()) << "the session's shell speaks version 4";
    // Not a mouse message or anything else the system sends on its own.
    EXPECT_GE(tray.notifyData.uCallbackMessage, UINT(WM_APP));
    EXPECT_LT(tray.notifyData.uCallbackMessage, 0xC000u);
    const SIZE size = IconSize(tray.notifyData.hIcon);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), size.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), size.cy);
    // Added again, as when the taskbar announces itself while the shell still holds it.
    EXPECT_TRUE(tray.Add(owner, "Glintcatcher v3.1", IDI_TRAY_NORMAL));
}

TEST_F(TrayIconInTheShell, TipAndIconChangeTogetherAndEmptyArgumentsKeepTheirPart) {
    ASSERT_TRUE(tray.Add(owner, "Glintcatcher v3.1", IDI_TRAY_NORMAL));
    const HICON normal = tray.notifyData.hIcon;

    EXPECT_TRUE(tray.SetTipAndIcon("Путь не найден.\r\nC:\\x.PNG", IDI_TRAY_ERROR));
    EXPECT_STREQ("Путь не найден.\r\nC:\\x.PNG", tray.notifyData.szTip);
    const HICON error = tray.notifyData.hIcon;
    EXPECT_NE(normal, error);
    EXPECT_EQ(error, tray.icon.Get());
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), IconSize(error).cx);

    EXPECT_TRUE(tray.Modify("", OwnedIcon()));
    EXPECT_STREQ("Путь не найден.\r\nC:\\x.PNG", tray.notifyData.szTip);
    EXPECT_EQ(error, tray.notifyData.hIcon);

    // A resource that cannot be loaded keeps the icon while the tip changes.
    tray.SetTipAndIcon("Glintcatcher v3.1", 9999);
    EXPECT_STREQ("Glintcatcher v3.1", tray.notifyData.szTip);
    EXPECT_EQ(error, tray.notifyData.hIcon);

    // The picture shown already is neither loaded nor handed to the shell again.
    tray.SetTipAndIcon("Glintcatcher v3.1", IDI_TRAY_NORMAL);
    const HICON normalAgain = tray.notifyData.hIcon;
    EXPECT_TRUE(tray.SetTipAndIcon("Сохранено 12:00:00 C:\\x.PNG", IDI_TRAY_NORMAL));
    EXPECT_EQ(normalAgain, tray.notifyData.hIcon);
    EXPECT_EQ(normalAgain, tray.icon.Get());
    // A picture handed over as it is belongs to no resource: the next one is loaded.
    const HICON own = CopyIcon(normalAgain);
    EXPECT_TRUE(tray.Modify("", OwnedIcon(own)));
    tray.SetTipAndIcon("Glintcatcher v3.1", IDI_TRAY_NORMAL);
    EXPECT_NE(own, tray.notifyData.hIcon);

    std::string longTip(300, 'e');
    tray.SetTipAndIcon(longTip.c_str(), IDI_TRAY_NORMAL);
    EXPECT_EQ(127u, std::strlen(tray.notifyData.szTip));
}

// The callback messages of both kinds of shell: version 4 (the anchor in wParam, the icon
// id above the event) and an older one (the mouse message alone, the icon id in wParam).
TEST_F(TrayIconInTheShell, CallbackMessagesMeanWhatTheShellsVersionSays) {
    const POINT anchor = {1000, 755};
    const WPARAM v4Anchor = MAKEWPARAM(anchor.x, anchor.y);
    auto v4 = [](UINT event) { return LPARAM(MAKELONG(event, 1)); };
    POINT cursor = {};
    GetCursorPos(&cursor);
    struct Case {
        bool version4;
        WPARAM wParam;
        LPARAM lParam;
        TrayEvent event;
        bool atAnchor;  // else at the cursor
    } cases[] = {
        {true, v4Anchor, v4(NIN_SELECT), TrayEvent::select, true},
        {true, v4Anchor, v4(NIN_KEYSELECT), TrayEvent::select, true},
        {true, v4Anchor, v4(WM_CONTEXTMENU), TrayEvent::menu, true},
        {true, v4Anchor, v4(WM_LBUTTONDBLCLK), TrayEvent::doubleClick, true},
        {true, v4Anchor, v4(NIN_BALLOONUSERCLICK), TrayEvent::balloonClick, true},
        {true, v4Anchor, v4(NIN_BALLOONTIMEOUT), TrayEvent::none, true},
        // The mouse messages around them do nothing of their own.
        {true, v4Anchor, v4(WM_LBUTTONDOWN), TrayEvent::none, true},
        {true, v4Anchor, v4(WM_RBUTTONDOWN), TrayEvent::none, true},
        {true, v4Anchor, v4(WM_RBUTTONUP), TrayEvent::none, true},
        {true, v4Anchor, v4(WM_MOUSEMOVE), TrayEvent::none, true},
        {false, 1, WM_LBUTTONDOWN, TrayEvent::select, false},
        {false, 1, WM_RBUTTONDOWN, TrayEvent::menu, false},
        {false, 1, WM_LBUTTONDBLCLK, TrayEvent::doubleClick, false},
        {false, 1, NIN_BALLOONUSERCLICK, TrayEvent::balloonClick, false},
        {false, 1, WM_MOUSEMOVE, TrayEvent::none, false},
        {false, 1, WM_RBUTTONUP, TrayEvent::none, false},
    };
    ASSERT_TRUE(tray.Add(owner, "Glintcatcher v3.1", IDI_TRAY_NORMAL));
    ASSERT_TRUE(tray.HasVersion4());
    const TrayIcon older;  // never added: no version agreed
    ASSERT_FALSE(older.HasVersion4());
    for (const Case& c : cases) {
        const TrayNotification seen = (c.version4 ? tray : older).Interpret(c.wParam, c.lParam);
        const POINT expected = c.atAnchor ? anchor : cursor;
        EXPECT_EQ(int(c.event), int(seen.event)) << "version 4: " << c.version4 << ", lParam " << std::hex << c.lParam;
        if (c.event == TrayEvent::none) continue;
        EXPECT_EQ(expected.x, seen.anchor.x) << std::hex << c.lParam;
        EXPECT_EQ(expected.y, seen.anchor.y) << std::hex << c.lParam;
    }
    // Anchors left of or above the primary monitor are negative.
    const TrayNotification left = tray.Interpret(MAKEWPARAM(-200, -5), v4(WM_CONTEXTMENU));
    EXPECT_EQ(-200, left.anchor.x);
    EXPECT_EQ(-5, left.anchor.y);
}

}  // namespace
