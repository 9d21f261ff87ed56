// Ctrl asks for the where-to-save menu: a hotkey with Ctrl every time, through the
// hotkey's own modifiers; a capture that no hotkey started (an auto-capture tick) while
// the user holds Ctrl down. Driven with real keys (SendInput).
#include "driver/Driver.h"

using namespace gce2e;

namespace {

class CtrlAsksWhereToSave : public GlintcatcherApp {
protected:
    std::vector<std::string> Pictures() { return FilesEndingWith(Folder(), ".PNG"); }
    ::testing::AssertionResult WaitForPictures(size_t count) {
        return WaitFor(std::to_string(count) + " pictures", waitTimeout, [&] { return Pictures().size() >= count; });
    }
};

TEST_F(CtrlAsksWhereToSave, ACtrlHotkeyOpensTheMenuEveryTime) {
    // Ctrl+Shift+F5 on the whole-desktop slot.
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=884\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(XMoveTo(restingPoint));
    for (int press = 1; press <= 6; ++press) {
        PressCombination({MOD_CONTROL | MOD_SHIFT, VK_F5});
        ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "press " << press << " opened no where-to-save menu";
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitForNoPopupMenu(App().Id())) << "press " << press;
    }
    EXPECT_TRUE(Pictures().empty()) << "a dismissed menu saves nothing";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(CtrlAsksWhereToSave, AnAutoCaptureTickAsksWhileCtrlIsHeld) {
    // Shift+F12 starts, Shift+F6 stops auto-capture of the whole desktop every 200 ms.
    WriteSettings("[SETTINGS]\r\nНачать автосъёмку=379\r\nОстановить автосъёмку=373\r\nAUTO_ACTION=1\r\n"
                  "IN_AUTO_PAUSE=200\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(XMoveTo(restingPoint));
    PressCombination({MOD_SHIFT, VK_F12});
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture without Ctrl saved no pictures";
    EXPECT_EQ(nullptr, WaitForPopupMenu(App().Id(), 0));

    HoldKey(VK_CONTROL, true);
    HWND popup = WaitForPopupMenu(App().Id());
    HoldKey(VK_CONTROL, false);
    ASSERT_NE(nullptr, popup) << "a tick while Ctrl was held opened no where-to-save menu";
    const size_t whileAsked = Pictures().size();
    gctest::PumpMessagesFor(500);
    EXPECT_EQ(whileAsked, Pictures().size()) << "ticks saved while the menu was open";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_TRUE(WaitForPictures(whileAsked + 2)) << "with Ctrl up again the ticks saved nothing";

    PressCombination({MOD_SHIFT, VK_F6});
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
