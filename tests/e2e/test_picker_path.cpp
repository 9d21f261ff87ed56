// The window picker along the path a user's pointer takes: across the bare desktop and
// back onto a window before the second press, onto a child window, onto a button inside
// a group box. What is saved is the window under the pointer at the second press, never
// the desktop the pointer passed over; the frames never cover what they frame and show
// nowhere else (no taskbar button). Real keys (SendInput), the X-level pointer (xdotool),
// the helper as the other program.
#include "driver/Driver.h"

#include <sstream>

using namespace gce2e;

namespace {

const KeyCombination pickKey = {MOD_SHIFT, VK_F9};  // "Снимать окно под курсором"=376
// A point of the bare desktop, between the helper's windows.
const POINT bareDesktop = {840, 690};

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string Describe(const RECT& r) {
    std::ostringstream text;
    text << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return text.str();
}

class PickerPath : public GlintcatcherApp {
protected:
    void SetUp() override { ASSERT_TRUE(helper.Start(Folder())); }

    void StartWithSettings() {
        WriteSettings("[SETTINGS]\r\nСнимать окно под курсором=376\r\nCAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=0\r\n"
                      "PATH_TEMPLATE=" + PathOf("win$TTL.") + "\r\n");
        ASSERT_TRUE(Start());
    }

    std::vector<HWND> Strips() { return ProcessWindows(App().Id(), "GC_PickerFrame", true); }

    // Waits until the program's frames stand 3 pixels around r: together they span that
    // ring, and none of them covers any of r.
    ::testing::AssertionResult FramedAround(const RECT& r) {
        std::string seen = "no frames";
        const RECT ring = {r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
        ::testing::AssertionResult framed = WaitFor("frames spanning " + Describe(ring), waitTimeout, [&] {
            RECT all = {};
            bool covers = false;
            std::vector<HWND> strips = Strips();
            for (HWND strip : strips) {
                RECT s = WindowRect(strip), overlap = {};
                UnionRect(&all, &all, &s);
                covers = covers || IntersectRect(&overlap, &s, &r);
            }
            if (!strips.empty() && EqualRect(&all, &ring) && !covers) return true;
            if (!strips.empty())
                seen = std::to_string(strips.size()) + " frame windows spanning " + Describe(all) +
                       (covers ? ", covering the framed window" : "");
            return false;
        });
        if (framed) return framed;
        return framed << " around " << Describe(r) << "; seen " << seen;
    }

    // The picture saved as win00N.BMP, against the screen at r.
    void ExpectSaved(int index, const RECT& r, const std::string& what) {
        const std::string file = PathOf("win00" + std::to_string(index) + ".BMP");
        ASSERT_TRUE(WaitForFile(file)) << what << ": no " << file;
        gctest::Pixels saved;
        ASSERT_TRUE(gctest::LoadImagePixels(file, &saved)) << file;
        ASSERT_EQ(r.right - r.left, saved.width) << what << ": " << file << " is not the window's width";
        ASSERT_EQ(r.bottom - r.top, saved.height) << what << ": " << file << " is not the window's height";
        EXPECT_EQ("", gctest::ComparePixels(ScreenPixels(r), saved)) << what << ": " << file << " against the screen";
    }

    // Frames the window under `target`, crosses the bare desktop, comes back and saves.
    void PickAfterCrossingTheDesktop(HWND window, POINT target, int index, const std::string& what) {
        const RECT r = WindowRect(window);
        ASSERT_TRUE(XMoveTo(target)) << what;
        PressCombination(pickKey);
        EXPECT_TRUE(FramedAround(r)) << what << ", at the first press";
        ASSERT_TRUE(XMoveTo(bareDesktop)) << what;
        EXPECT_TRUE(FramedAround(WindowRect(GetDesktopWindow()))) << what << ", over the bare desktop";
        ASSERT_TRUE(XMoveTo(target)) << what;
        EXPECT_TRUE(FramedAround(r)) << what << ", back from the desktop";
        PressCombination(pickKey);
        ExpectSaved(index, r, what);
    }

    WindowsHelper helper;
};

TEST_F(PickerPath, ATopLevelWindowIsSavedAfterThePointerCrossedTheDesktop) {
    StartWithSettings();
    for (int round = 0; round < 3; ++round)
        PickAfterCrossingTheDesktop(helper.pattern, Inside(WindowRect(helper.pattern), 100 + 20 * round, 100), round,
                                    "round " + std::to_string(round + 1) + ", the top-level window");
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(PickerPath, AChildWindowIsSavedAfterThePointerCrossedTheDesktop) {
    StartWithSettings();
    PickAfterCrossingTheDesktop(helper.button, Centre(WindowRect(helper.button)), 0, "the button");
    PickAfterCrossingTheDesktop(helper.child, Inside(WindowRect(helper.child), 60, 60), 1, "the MDI child");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(PickerPath, AButtonInsideAGroupBoxIsSavedAloneAndTheEmptyGroupBoxWhole) {
    StartWithSettings();
    const RECT button = WindowRect(helper.groupButton);
    ASSERT_TRUE(XMoveTo(Centre(button)));
    PressCombination(pickKey);
    EXPECT_TRUE(FramedAround(button)) << "the button inside the group box";
    PressCombination(pickKey);
    ExpectSaved(0, button, "the button inside the group box");

    // Where nothing but the group box lies under the pointer, the group box is the window.
    const RECT group = WindowRect(helper.groupBox);
    ASSERT_TRUE(XMoveTo(Inside(group, 20, (group.bottom - group.top) - 20)));
    PressCombination(pickKey);
    EXPECT_TRUE(FramedAround(group)) << "the empty inside of the group box";
    PressCombination(pickKey);
    ExpectSaved(1, group, "the group box");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(PickerPath, TheFramesShowNoTaskbarButton) {
    StartWithSettings();
    HWND taskbar = Taskbar();
    ASSERT_NE(nullptr, taskbar);
    auto taskbarPicture = [&] {
        RECT r = WindowRect(taskbar);
        return ScreenPixels(r);
    };
    ASSERT_TRUE(XMoveTo(Inside(WindowRect(helper.pattern), 100, 100)));
    gctest::PumpMessagesFor(500);
    const gctest::Pixels before = taskbarPicture();
    PressCombination(pickKey);
    EXPECT_TRUE(FramedAround(WindowRect(helper.pattern)));
    ASSERT_TRUE(XMoveTo(bareDesktop));
    ASSERT_TRUE(XMoveTo(Inside(WindowRect(helper.pattern), 150, 100)));
    EXPECT_TRUE(FramedAround(WindowRect(helper.pattern)));
    gctest::PumpMessagesFor(500);
    EXPECT_EQ("", gctest::ComparePixels(before, taskbarPicture())) << "the taskbar changed while the picker tracks";
    PressCombination(pickKey);
    ExpectSaved(0, WindowRect(helper.pattern), "the top-level window");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
