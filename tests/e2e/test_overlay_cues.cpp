// The overlay and the picker show that they are at work on any screen: the overlay a
// cross through the pointer while it waits, a frame and the size in pixels while the user
// drags; the picker a frame around the window. Each in two solid tones, on a light, a dark
// and a busy screen (a backdrop of the helper's behind its windows), with the frozen
// screen exact everywhere else, and none of it in the pictures. Real keys (SendInput),
// the X-level pointer (xdotool). With GC_TEST_SCREENSHOTS set to a folder, the screens
// looked at are written there.
#include "driver/Driver.h"

#include "windows_helper/WindowsHelper.h"

using namespace gce2e;

namespace {

const KeyCombination selectKey = {MOD_SHIFT, VK_F8};  // "Выделять область"=375
const KeyCombination pickKey = {MOD_SHIFT, VK_F9};    // "Снимать окно под курсором"=376

struct Backdrop {
    const char* name;
    COLORREF colour;
    bool busy;
};
// Neither tone of the cues exactly, but each close to one of them.
const Backdrop backdrops[] = {
    {"light", RGB(236, 236, 236), false},
    {"dark", RGB(24, 24, 24), false},
    {"busy", 0, true},
};

// Points over the backdrop between the helper's windows.
const POINT waitingAt = {390, 290};
const POINT movedTo = {860, 310};
// A band over the backdrop alone, its frame too.
const POINT anchor = {370, 270};
const POINT dragTo = {650, 310};

class OverlayCues : public GlintcatcherApp {
protected:
    void SetUp() override { ASSERT_TRUE(helper.Start(Folder())); }

    void StartWithSettings() {
        WriteSettings("[SETTINGS]\r\nВыделять область=375\r\nСнимать окно под курсором=376\r\nCAPTURE_WITH_CURSOR=0\r\n"
                      "COMPRESSION_TYPE=0\r\nPATH_TEMPLATE=" + PathOf("cue$TTL.") + "\r\n");
        ASSERT_TRUE(Start());
    }
    bool Show(const Backdrop& backdrop) {
        return backdrop.busy ? helper.ShowBusyBackdrop() : helper.ShowBackdrop(backdrop.colour);
    }

    HWND WaitForOverlay() {
        HWND overlay = nullptr;
        const ::testing::AssertionResult shown = WaitFor("the overlay", waitTimeout, [&] {
            for (HWND w : ProcessWindows(App().Id(), "#32770", true))
                if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) overlay = w;
            return overlay != nullptr;
        });
        if (!shown) ADD_FAILURE() << shown.message();
        return overlay;
    }
    bool WaitForNoOverlay() {
        const ::testing::AssertionResult closed = WaitFor(
            "the overlay to close", waitTimeout, [&] { return ProcessWindows(App().Id(), "#32770", true).empty(); });
        if (!closed) ADD_FAILURE() << closed.message();
        return closed;
    }
    // Waits until a shot of the screen passes the check; the last shot and what the check
    // said of it when none does.
    ::testing::AssertionResult WaitForShot(const std::string& what, ScreenShot* shot,
                                           const std::function<std::string(const ScreenShot&)>& check) {
        std::string said;
        const ::testing::AssertionResult seen = WaitFor(what, waitTimeout, [&] {
            *shot = TakeScreenShot(Screen());
            said = check(*shot);
            return said.empty();
        });
        if (seen) return seen;
        return ::testing::AssertionFailure() << what << ": " << said;
    }
    static RECT Screen() { return WindowRect(GetDesktopWindow()); }
    std::vector<std::string> Pictures() { return FilesEndingWith(Folder(), ".BMP"); }

    WindowsHelper helper;
};

TEST_F(OverlayCues, WhileItWaitsACrossFollowsThePointerAndLeavesNoTrail) {
    StartWithSettings();
    const RECT monitor = Screen();
    for (const Backdrop& backdrop : backdrops) {
        SCOPED_TRACE(std::string("a ") + backdrop.name + " screen");
        ASSERT_TRUE(Show(backdrop));
        ASSERT_TRUE(XMoveTo(waitingAt));
        gctest::PumpMessagesFor(200);
        const ScreenShot frozen = TakeScreenShot(Screen());
        PressCombination(selectKey);
        HWND overlay = WaitForOverlay();
        ASSERT_NE(nullptr, overlay);
        ScreenShot shot;
        EXPECT_TRUE(WaitForShot("a cross through the pointer", &shot,
                                [&](const ScreenShot& s) { return CrossShown(frozen, s, waitingAt, monitor); }));
        KeepScreenShot(std::string("cross-") + backdrop.name, shot);
        // Elsewhere: the cross goes along, and nothing of it stays behind.
        ASSERT_TRUE(XMoveTo(movedTo));
        EXPECT_TRUE(WaitForShot("the cross at the pointer's new place", &shot,
                                [&](const ScreenShot& s) { return CrossShown(frozen, s, movedTo, monitor); }));
        KeepScreenShot(std::string("cross-moved-") + backdrop.name, shot);
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitForNoOverlay());
    }
    gctest::PumpMessagesFor(700);
    EXPECT_TRUE(Pictures().empty()) << "Esc saved a picture";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(OverlayCues, ADragShowsTheFrameAndTheSizeAndThePictureIsTheLiveScreenWithoutThem) {
    StartWithSettings();
    const RECT band = {anchor.x, anchor.y, dragTo.x, dragTo.y};
    int index = 0;
    for (const Backdrop& backdrop : backdrops) {
        SCOPED_TRACE(std::string("a ") + backdrop.name + " screen");
        ASSERT_TRUE(Show(backdrop));
        ASSERT_TRUE(XMoveTo(anchor));
        gctest::PumpMessagesFor(200);
        const ScreenShot frozen = TakeScreenShot(Screen());
        PressCombination(selectKey);
        ASSERT_NE(nullptr, WaitForOverlay());
        ScreenShot shot;
        ASSERT_TRUE(WaitForShot("the cross before the drag", &shot,
                                [&](const ScreenShot& s) { return CrossShown(frozen, s, anchor, Screen()); }));
        ASSERT_TRUE(XButton(1, true));
        ASSERT_TRUE(XMoveTo(POINT{(anchor.x + dragTo.x) / 2, (anchor.y + dragTo.y) / 2}));
        ASSERT_TRUE(XMoveTo(dragTo));
        RECT label = {};
        EXPECT_TRUE(WaitForShot("the band's frame and size", &shot,
                                [&](const ScreenShot& s) { return FrameShown(frozen, s, band, dragTo, &label); }));
        KeepScreenShot(std::string("drag-") + backdrop.name, shot);
        EXPECT_EQ("", LabelReads(shot, label, L"280 \u00D7 40"));

        // The program below changes meanwhile: the picture is the live screen, without
        // any cue.
        ASSERT_TRUE(helper.Repaint());
        ASSERT_TRUE(XButton(1, false));
        const std::string file = PathOf("cue00" + std::to_string(index++) + ".BMP");
        ASSERT_TRUE(WaitForFile(file)) << "no " << file;
        ASSERT_TRUE(WaitForNoOverlay());
        gctest::Pixels saved;
        ASSERT_TRUE(gctest::LoadImagePixels(file, &saved)) << file;
        EXPECT_EQ("", gctest::ComparePixels(ScreenPixels(band), saved)) << file << " against the live screen";
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(OverlayCues, ThePickersFrameIsSeenOnAnyScreenAndNeverInThePicture) {
    StartWithSettings();
    const RECT r = WindowRect(helper.pattern);
    int index = 0;
    for (const Backdrop& backdrop : backdrops) {
        SCOPED_TRACE(std::string("a ") + backdrop.name + " screen");
        ASSERT_TRUE(Show(backdrop));
        ASSERT_TRUE(XMoveTo(Inside(r, 100, 100)));
        gctest::PumpMessagesFor(200);
        const ScreenShot before = TakeScreenShot(Screen());
        PressCombination(pickKey);
        // The frame around the window, as the overlay frames a band; nothing else drawn.
        ScreenShot shot;
        EXPECT_TRUE(WaitForShot("the picker's frame around the window", &shot, [&](const ScreenShot& s) {
            return FrameShown(before, s, r, POINT{r.right, r.bottom}, nullptr);
        }));
        KeepScreenShot(std::string("picker-") + backdrop.name, shot);
        PressCombination(pickKey);
        const std::string file = PathOf("cue00" + std::to_string(index++) + ".BMP");
        ASSERT_TRUE(WaitForFile(file)) << "no " << file;
        gctest::Pixels saved;
        ASSERT_TRUE(gctest::LoadImagePixels(file, &saved)) << file;
        EXPECT_EQ("", gctest::ComparePixels(Crop(before.pixels, r), saved))
            << file << " against the window before it was framed";
        // What the frame covered is as it was.
        EXPECT_TRUE(WaitForShot("the screen as before the picker", &shot, [&](const ScreenShot& s) {
            RECT around = r;
            InflateRect(&around, 20, 20);
            return gctest::ComparePixels(Crop(before.pixels, around), Crop(s.pixels, around));
        }));
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
