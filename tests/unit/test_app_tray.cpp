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

TEST(TrayIcon, TipAndIconChangeTogetherAndEmptyArgumentsKeepTheirPart) {
    HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HMODULE self = GetModuleHandleA(nullptr);
    HICON normal = LoadIconA(self, MAKEINTRESOURCEA(IDI_TRAY_NORMAL));
    HICON error = LoadIconA(self, MAKEINTRESOURCEA(IDI_TRAY_ERROR));
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, error);

    TrayIcon tray;
    tray.Add(owner, "Glintcatcher v3.1", normal);
    EXPECT_EQ(owner, tray.notifyData.hWnd);
    EXPECT_EQ(1u, tray.notifyData.uID);
    EXPECT_EQ(UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP), tray.notifyData.uFlags);
    EXPECT_EQ(512u, tray.notifyData.uCallbackMessage);

    EXPECT_TRUE(tray.SetTipAndIcon("Путь не найден.\r\nC:\\x.PNG", IDI_TRAY_ERROR));
    EXPECT_STREQ("Путь не найден.\r\nC:\\x.PNG", tray.notifyData.szTip);
    EXPECT_EQ(error, tray.notifyData.hIcon);

    EXPECT_TRUE(tray.Modify("", nullptr));
    EXPECT_STREQ("Путь не найден.\r\nC:\\x.PNG", tray.notifyData.szTip);
    EXPECT_EQ(error, tray.notifyData.hIcon);

    // A resource that cannot be loaded keeps the icon while the tip changes.
    tray.SetTipAndIcon("Glintcatcher v3.1", 9999);
    EXPECT_STREQ("Glintcatcher v3.1", tray.notifyData.szTip);
    EXPECT_EQ(error, tray.notifyData.hIcon);

    std::string longTip(300, 'e');
    tray.Modify(longTip.c_str(), normal);
    EXPECT_EQ(127u, std::strlen(tray.notifyData.szTip));
    EXPECT_EQ(249u, std::strlen(tray.tipText));

    tray.Delete();
    DestroyWindow(owner);
}

}  // namespace
