// Captures of another program's windows: the window picker frames the window under the
// pointer and saves it, top-level or child; the client area and the active MDI child of
// another program come out as the screen shows them; a hung program does not hang the
// capture. Driven with real keys (SendInput) and the X-level pointer (xdotool); the other
// program is the helper.
#include "driver/Driver.h"

#include "windows_helper/WindowsHelper.h"

using namespace gce2e;

namespace {

const KeyCombination pickKey = {MOD_SHIFT, VK_F9};      // "Снимать окно под курсором"=376
const KeyCombination clientKey = {MOD_SHIFT, VK_F10};   // "Снимать клиентскую область"=377
const KeyCombination mdiChildKey = {MOD_SHIFT, VK_F11}; // "Снимать активное дочернее окно"=378

RECT Grown(const RECT& r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class OtherPrograms : public GlintcatcherApp {
protected:
    void SetUp() override { ASSERT_TRUE(helper.Start(Folder())); }

    void StartWithSettings() {
        WriteSettings("[SETTINGS]\r\nСнимать окно под курсором=376\r\nСнимать клиентскую область=377\r\n"
                      "Снимать активное дочернее окно=378\r\nCAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=0\r\n"
                      "PATH_TEMPLATE=" + PathOf("win$TTL.") + "\r\n");
        ASSERT_TRUE(Start());
        // The windows' part of the screen: the taskbar below it redraws its buttons on its
        // own time (the foreground changes as the program starts), and no frame is drawn
        // there. Taken once two looks agree, so that nothing still settling counts as a
        // frame left behind: the same for a third of a second.
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &windows, 0);
        clean = ScreenPixels(windows);
        DWORD sameSince = GetTickCount();
        ASSERT_TRUE(WaitFor("the screen to settle after the start", waitTimeout, [&] {
            gctest::Pixels now = ScreenPixels(windows);
            if (!gctest::ComparePixels(clean, now).empty()) {
                clean = now;
                sameSince = GetTickCount();
            }
            return GetTickCount() - sameSince >= 300;
        }));
    }

    // Pixels in the three-pixel ring just outside r that differ from the clean screen:
    // the picker's frames there, or nothing.
    int FramePixels(const RECT& r) {
        RECT ring;
        RECT outer = Grown(r, 3);
        IntersectRect(&ring, &windows, &outer);
        gctest::Pixels now = ScreenPixels(ring);
        int differing = 0;
        for (int y = ring.top; y < ring.bottom; ++y)
            for (int x = ring.left; x < ring.right; ++x) {
                POINT p = {x, y};
                if (!PtInRect(&r, p) && now.At(x - ring.left, y - ring.top) != clean.At(x - windows.left, y - windows.top))
                    ++differing;
            }
        return differing;
    }
    // Waits until r is framed (three dotted rings: well over half its perimeter differs)
    // or, for framed false, until nothing around it differs.
    ::testing::AssertionResult Framed(const RECT& r, bool framed) {
        const int perimeter = 2 * ((r.right - r.left) + (r.bottom - r.top));
        int seen = 0;
        ::testing::AssertionResult done = WaitFor(framed ? "frames around the window" : "no frames around the window",
                                                  waitTimeout, [&] {
                                                      seen = FramePixels(r);
                                                      return framed ? seen > perimeter / 2 : seen == 0;
                                                  });
        if (done) return done;
        return done << ": around " << r.left << "," << r.top << "," << r.right << "," << r.bottom << " " << seen
                    << " pixels of the ring differ from the clean screen";
    }
    std::string ScreenDifference() {
        return gctest::ComparePixels(clean, ScreenPixels(windows));
    }
    // The picture saved as win00N.BMP, against the screen at r.
    void ExpectSaved(int index, const RECT& r, const char* what) {
        const std::string file = PathOf("win00" + std::to_string(index) + ".BMP");
        ASSERT_TRUE(WaitForFile(file)) << what << ": no " << file;
        gctest::Pixels saved;
        ASSERT_TRUE(gctest::LoadImagePixels(file, &saved)) << file;
        EXPECT_EQ("", gctest::ComparePixels(ScreenPixels(r), saved)) << what << ": " << file << " against the screen";
    }

    WindowsHelper helper;
    RECT windows = {};
    gctest::Pixels clean;
};

TEST_F(OtherPrograms, ThePickerFramesTheWindowUnderThePointerAndSavesItWithoutTheFrames) {
    StartWithSettings();
    const RECT pattern = WindowRect(helper.pattern);
    const RECT host = WindowRect(helper.buttonHost);
    ASSERT_TRUE(XMoveTo(Inside(pattern, 100, 100)));
    PressCombination(pickKey);
    EXPECT_TRUE(Framed(pattern, true));

    // The frames move with the pointer, and only one window is framed at a time.
    ASSERT_TRUE(XMoveTo(Inside(host, 280, 180)));
    EXPECT_TRUE(Framed(host, true));
    EXPECT_TRUE(Framed(pattern, false));
    ASSERT_TRUE(XMoveTo(Inside(pattern, 200, 150)));
    EXPECT_TRUE(Framed(pattern, true));
    EXPECT_TRUE(Framed(host, false));

    PressCombination(pickKey);
    ExpectSaved(0, pattern, "the top-level window");
    EXPECT_EQ("", ScreenDifference()) << "the screen after the picker";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(OtherPrograms, ThePickerSavesAChildWindowOfAnotherProgramAlone) {
    StartWithSettings();
    const struct {
        const char* name;
        HWND window;
    } children[] = {{"the button", helper.button}, {"the MDI child", helper.child}};
    int index = 0;
    for (const auto& c : children) {
        const RECT r = WindowRect(c.window);
        ASSERT_TRUE(XMoveTo(Centre(r))) << c.name;
        ASSERT_EQ(c.window, WindowFromPoint(Centre(r))) << c.name;
        PressCombination(pickKey);
        EXPECT_TRUE(Framed(r, true)) << c.name;
        PressCombination(pickKey);
        ExpectSaved(index++, r, c.name);
        EXPECT_EQ("", ScreenDifference()) << "the screen after picking " << c.name;
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(OtherPrograms, ExitWhileThePickerTracksRemovesTheFrames) {
    StartWithSettings();
    const RECT pattern = WindowRect(helper.pattern);
    // The tray menu opens well inside the window, away from its frames.
    const POINT inside = Inside(pattern, 30, 30);
    ASSERT_TRUE(XMoveTo(inside));
    PressCombination(pickKey);
    EXPECT_TRUE(Framed(pattern, true));
    EXPECT_EQ(0, ExitThroughTrayMenu(inside));
    EXPECT_TRUE(Framed(pattern, false));
    EXPECT_TRUE(FilesEndingWith(Folder(), ".BMP").empty()) << "exit captured the framed window";
}

TEST_F(OtherPrograms, TheClientAreaAndTheActiveMdiChildOfAnotherProgramAreWhatTheScreenShows) {
    StartWithSettings();
    // The MDI frame in front, as after a click on its title bar.
    ASSERT_TRUE(XClickAt(Inside(WindowRect(helper.frame), 200, 8)));
    ASSERT_TRUE(WaitFor("the MDI frame to be the foreground", waitTimeout,
                        [&] { return GetForegroundWindow() == helper.frame; }));
    ASSERT_TRUE(XMoveTo(restingPoint));

    RECT client = {};
    GetClientRect(helper.child, &client);
    MapWindowPoints(helper.child, nullptr, reinterpret_cast<POINT*>(&client), 2);
    PressCombination(clientKey);
    ExpectSaved(0, client, "the MDI child's client area");
    PressCombination(mdiChildKey);
    ExpectSaved(1, WindowRect(helper.child), "the active MDI child");

    // A hung program: the question for its active MDI child gives up, and the program
    // goes on answering.
    ASSERT_TRUE(helper.Hang(20000));
    PressCombination(mdiChildKey);
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "no log line while the other program hangs";
    EXPECT_NE(std::string::npos, ReadFile("error.log").find("\"Дочернее окно не найдено\""));
    EXPECT_TRUE(Answers(Window()));
    EXPECT_EQ(2u, FilesEndingWith(Folder(), ".BMP").size());
}

}  // namespace
