// The area-selection overlay, opened by its hotkey, by the tray menu's "Снимок" and by a
// double-click on the tray icon: the user drags over a frozen picture of the screen and
// the rectangle is saved from the live screen. Driven with real keys (SendInput) and the
// X-level pointer (xdotool).
#include "driver/Driver.h"

#include "windows_helper/WindowsHelper.h"

using namespace gce2e;

namespace {

const KeyCombination selectKey = {MOD_SHIFT, VK_F8};  // "Выделять область"=375

class AreaSelection : public GlintcatcherApp {
protected:
    void SetUp() override { ASSERT_TRUE(helper.Start(Folder())); }

    void StartWithSettings(const std::string& extra = "") {
        WriteSettings("[SETTINGS]\r\nВыделять область=375\r\nCAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=0\r\n"
                      "ON_DBL_SHOW_MAIN=0\r\nPATH_TEMPLATE=" + PathOf("sel$TTL.") + "\r\n" + extra);
        ASSERT_TRUE(Start());
    }

    HWND WaitForOverlay() {
        RECT desktop = WindowRect(GetDesktopWindow());
        HWND overlay = nullptr;
        ::testing::AssertionResult shown = WaitFor("a topmost overlay covering the desktop", waitTimeout, [&] {
            for (HWND w : ProcessWindows(App().Id(), "#32770", true)) {
                RECT r = WindowRect(w);
                if (EqualRect(&r, &desktop) && (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) overlay = w;
            }
            return overlay != nullptr;
        });
        if (!shown) {
            ADD_FAILURE() << shown.message();
            return nullptr;
        }
        // Painted on activation: let its thread get there.
        Answers(overlay);
        gctest::PumpMessagesFor(100);
        return overlay;
    }
    bool WaitForNoOverlay() {
        ::testing::AssertionResult closed = WaitFor("the overlay to close", waitTimeout,
                                                    [&] { return ProcessWindows(App().Id(), "#32770", true).empty(); });
        if (!closed) ADD_FAILURE() << closed.message();
        return closed;
    }
    // The left button down at from, then the pointer through each point of the path.
    void Drag(POINT from, std::initializer_list<POINT> path) {
        ASSERT_TRUE(XMoveTo(from));
        ASSERT_TRUE(XButton(1, true));
        for (POINT p : path) ASSERT_TRUE(XMoveTo(p));
    }
    std::vector<std::string> Pictures() { return FilesEndingWith(Folder(), ".BMP"); }

    WindowsHelper helper;
};

struct DragCase {
    const char* name;
    POINT anchor;
    std::initializer_list<POINT> path;  // the last point is where the button is released
    RECT expected;
};

TEST_F(AreaSelection, ADragInEitherDirectionSavesTheRectangleAsTheLiveScreenShowsIt) {
    StartWithSettings();
    const RECT inPattern = WindowRect(helper.pattern);
    const DragCase cases[] = {
        {"down and right", {90, 100}, {{200, 180}, {310, 230}}, {90, 100, 310, 230}},
        // Across the anchor and back: the band always spans the anchor and the pointer.
        {"up and left", {330, 240}, {{345, 250}, {200, 120}, {70, 80}}, {70, 80, 330, 240}},
    };
    int index = 0;
    for (const DragCase& c : cases) {
        ASSERT_TRUE(PtInRect(&inPattern, c.anchor) && PtInRect(&inPattern, POINT{c.expected.left, c.expected.top}));
        const gctest::Pixels frozen = ScreenPixels(WindowRect(GetDesktopWindow()));
        ASSERT_TRUE(XMoveTo(c.anchor));
        PressCombination(selectKey);
        HWND overlay = WaitForOverlay();
        ASSERT_NE(nullptr, overlay) << c.name;
        Drag(c.anchor, c.path);

        // The program below changes while the overlay shows the screen as it was, also
        // when the overlay is asked to paint itself again.
        ASSERT_TRUE(helper.Repaint());
        RedrawWindow(overlay, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        Answers(overlay);
        gctest::PumpMessagesFor(200);
        // The band's frame lies outside it: all of the band shows the frozen screen.
        EXPECT_EQ("", gctest::ComparePixels(Crop(frozen, c.expected), ScreenPixels(c.expected)))
            << c.name << ": the overlay does not show the frozen screen inside the band";

        ASSERT_TRUE(XButton(1, false));
        const std::string file = PathOf("sel00" + std::to_string(index++) + ".BMP");
        ASSERT_TRUE(WaitForFile(file)) << c.name << ": no " << file;
        ASSERT_TRUE(WaitForNoOverlay());
        gctest::Pixels saved;
        ASSERT_TRUE(gctest::LoadImagePixels(file, &saved)) << file;
        const gctest::Pixels live = ScreenPixels(c.expected);
        EXPECT_EQ("", gctest::ComparePixels(live, saved)) << c.name << ": " << file << " against the screen";
        EXPECT_NE("", gctest::ComparePixels(Crop(frozen, c.expected), saved))
            << c.name << ": the picture is the frozen screen, not the live one";
    }
    EXPECT_EQ(2u, Pictures().size());
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(AreaSelection, TheTrayMenuAndADoubleClickOnTheIconOpenTheOverlayButNeverTwo) {
    StartWithSettings();
    const std::vector<MenuEntry> tray = ProgramMenu(134, 0);
    ASSERT_EQ("Снимок", tray.at(1).text);
    ASSERT_TRUE(OpenTrayMenu());
    ChooseByKeyboard(tray, 1);
    ASSERT_NE(nullptr, WaitForOverlay()) << "\"Снимок\" opened no overlay";

    // The hotkey and a double-click while it is open: still the one overlay.
    PressCombination(selectKey);
    SendTrayMouse(WM_LBUTTONDBLCLK);
    gctest::PumpMessagesFor(300);
    EXPECT_EQ(1u, ProcessWindows(App().Id(), "#32770", true).size());
    Drag({100, 100}, {{150, 140}});
    ASSERT_TRUE(XButton(1, false));
    ASSERT_TRUE(WaitForFile(PathOf("sel000.BMP")));
    gctest::Pixels saved;
    ASSERT_TRUE(gctest::LoadImagePixels(PathOf("sel000.BMP"), &saved));
    EXPECT_EQ(50, saved.width);
    EXPECT_EQ(40, saved.height);
    ASSERT_TRUE(WaitForNoOverlay());

    SendTrayMouse(WM_LBUTTONDBLCLK);
    ASSERT_NE(nullptr, WaitForOverlay()) << "a double-click with ON_DBL_SHOW_MAIN=0 opened no overlay";
    Drag({200, 150}, {{260, 230}});
    ASSERT_TRUE(XButton(1, false));
    ASSERT_TRUE(WaitForFile(PathOf("sel001.BMP")));
    ASSERT_TRUE(WaitForNoOverlay());
    EXPECT_EQ(2u, Pictures().size());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(AreaSelection, AutoCaptureTicksOpenTheOverlayButNeverASecondOne) {
    // Shift+F12 starts, Shift+F6 stops auto-capture; every tick asks for action 6.
    StartWithSettings("Начать автосъёмку=379\r\nОстановить автосъёмку=373\r\nAUTO_ACTION=6\r\nIN_AUTO_PAUSE=100\r\n");
    PressCombination({MOD_SHIFT, VK_F12});
    ASSERT_NE(nullptr, WaitForOverlay()) << "a tick of AUTO_ACTION=6 opened no overlay";
    // Ten ticks or so while it is open.
    gctest::PumpMessagesFor(1000);
    EXPECT_EQ(1u, ProcessWindows(App().Id(), "#32770", true).size());
    // The stop hotkey still reaches the program while the overlay runs.
    PressCombination({MOD_SHIFT, VK_F6});
    gctest::PumpMessagesFor(300);
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForNoOverlay());
    gctest::PumpMessagesFor(500);
    EXPECT_TRUE(ProcessWindows(App().Id(), "#32770", true).empty()) << "a tick after the stop opened the overlay";
    EXPECT_TRUE(Pictures().empty());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// An overlay that a tick opened covers the screen again at every tick: the user's Esc
// or "Отмена" ends the auto-capture with it. The stop hotkey is not needed.
TEST_F(AreaSelection, EscOrCancelOnAnOverlayATickOpenedStopsTheAutoCapture) {
    StartWithSettings("Начать автосъёмку=379\r\nAUTO_ACTION=6\r\nIN_AUTO_PAUSE=100\r\n");
    const std::vector<MenuEntry> areaMenu = ProgramMenu(134, 1);
    for (int ending = 0; ending < 2; ++ending) {
        const char* name = ending == 0 ? "Esc" : "\"Отмена\"";
        PressCombination({MOD_SHIFT, VK_F12});
        ASSERT_NE(nullptr, WaitForOverlay()) << name << ": a tick of AUTO_ACTION=6 opened no overlay";
        if (ending == 0) {
            PressKey(VK_ESCAPE);
        } else {
            Drag({200, 200}, {{100, 100}});
            XButton(3, true);
            XButton(3, false);
            ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "a right click inside the band opened no menu";
            ChooseByKeyboard(areaMenu, 2);
        }
        ASSERT_TRUE(WaitForNoOverlay());
        if (ending == 1) XButton(1, false);
        // Ten periods and more.
        gctest::PumpMessagesFor(1500);
        EXPECT_TRUE(ProcessWindows(App().Id(), "#32770", true).empty()) << name << ": a later tick opened the overlay";
        WaitForNoOverlay();
    }
    EXPECT_TRUE(Pictures().empty());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(AreaSelection, EscCancelAndAClickWithoutADragSaveNothing) {
    StartWithSettings();
    const std::vector<MenuEntry> areaMenu = ProgramMenu(134, 1);
    ASSERT_EQ("[32789 \"Сохранить рисунок\"; separator; 32791 \"Отмена\"]", Describe(areaMenu));

    const char* const endings[] = {"Esc during a drag", "\"Отмена\" in the AREA menu", "a click without a drag",
                                   "a right click before any drag, then Esc"};
    for (int ending = 0; ending < 4; ++ending) {
        const char* name = endings[ending];
        ASSERT_TRUE(XMoveTo({150, 150}));
        PressCombination(selectKey);
        ASSERT_NE(nullptr, WaitForOverlay()) << name;
        switch (ending) {
        case 0:
            Drag({100, 100}, {{200, 200}});
            PressKey(VK_ESCAPE);
            WaitForNoOverlay();
            XButton(1, false);
            break;
        case 1:
            // Up and left: the pointer is the band's top-left corner.
            Drag({200, 200}, {{100, 100}});
            XButton(3, true);
            XButton(3, false);
            EXPECT_NE(nullptr, WaitForPopupMenu(App().Id())) << "a right click inside the band opened no menu";
            ChooseByKeyboard(areaMenu, 2);
            WaitForNoOverlay();
            XButton(1, false);
            break;
        case 2:
            XClickAt({150, 150});
            WaitForNoOverlay();
            break;
        default:
            XClickAt({150, 150}, 3);
            EXPECT_EQ(nullptr, WaitForPopupMenu(App().Id(), 500)) << "a right click outside the band opened a menu";
            PressKey(VK_ESCAPE);
            WaitForNoOverlay();
            break;
        }
        // The 350 ms wait of a capture would be over by now.
        gctest::PumpMessagesFor(700);
        EXPECT_TRUE(Pictures().empty()) << name << " saved a picture";
    }

    // "Сохранить рисунок" saves the band as it stands; down and right, the pointer is the
    // band's bottom-right corner, and a right click there opens the menu too.
    PressCombination(selectKey);
    ASSERT_NE(nullptr, WaitForOverlay());
    Drag({120, 110}, {{220, 170}});
    ASSERT_TRUE(XButton(3, true));
    ASSERT_TRUE(XButton(3, false));
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id()));
    ChooseByKeyboard(areaMenu, 0);
    ASSERT_TRUE(WaitForFile(PathOf("sel000.BMP")));
    ASSERT_TRUE(WaitForNoOverlay());
    XButton(1, false);
    gctest::Pixels saved;
    ASSERT_TRUE(gctest::LoadImagePixels(PathOf("sel000.BMP"), &saved));
    EXPECT_EQ("", gctest::ComparePixels(ScreenPixels(RECT{120, 110, 220, 170}), saved));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
