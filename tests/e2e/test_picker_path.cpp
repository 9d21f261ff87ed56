// The window picker along the path a user's pointer takes: across the bare desktop and
// back onto a window before the second press, onto a child window, onto a button inside
// a group box. What is saved is the window under the pointer at the second press, never
// the desktop the pointer passed over; the frames never cover what they frame and show
// nowhere else (no taskbar button). A window partly covered is saved as the screen shows
// it, never with black holes. Esc, the tray menu and the settings dialog end the picker
// without a picture. Real keys (SendInput), the X-level pointer (xdotool), the helper as
// the other program.
#include "driver/Driver.h"

#include "res/resource.h"

#include <sstream>

using namespace gce2e;

namespace {

const KeyCombination pickKey = {MOD_SHIFT, VK_F9};  // "Снимать окно под курсором"=376
// A point of the bare desktop, between the helper's windows.
const POINT bareDesktop = {840, 690};

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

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

    void StartWithSettings(const std::string& extra = std::string()) {
        WriteSettings("[SETTINGS]\r\nСнимать окно под курсором=376\r\nCAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=0\r\n"
                      "PATH_TEMPLATE=" + PathOf("win$TTL.") + "\r\n" + extra);
        ASSERT_TRUE(Start());
    }

    std::vector<HWND> Strips() { return ProcessWindows(App().Id(), "GC_PickerFrame", true); }

    // Waits until no frame of the picker is shown any more.
    ::testing::AssertionResult NoFrames() {
        return WaitFor("the picker's frame windows to go", waitTimeout, [&] { return Strips().empty(); });
    }

    // Waits until the program's frames stand around r: together they span a ring as wide
    // on every side, at least 2 pixels at 96 DPI, and none of them covers any of r.
    ::testing::AssertionResult FramedAround(const RECT& r) {
        std::string seen = "no frames";
        const int narrowest = MulDiv(2, ScreenDpi(), 96);
        ::testing::AssertionResult framed = WaitFor("frames around " + Describe(r), waitTimeout, [&] {
            RECT all = {};
            bool covers = false;
            std::vector<HWND> strips = Strips();
            for (HWND strip : strips) {
                RECT s = WindowRect(strip), overlap = {};
                UnionRect(&all, &all, &s);
                covers = covers || IntersectRect(&overlap, &s, &r);
            }
            const int width = r.left - all.left;
            if (!strips.empty() && width >= narrowest && r.top - all.top == width && all.right - r.right == width &&
                all.bottom - r.bottom == width && !covers)
                return true;
            if (!strips.empty())
                seen = std::to_string(strips.size()) + " frame windows spanning " + Describe(all) +
                       (covers ? ", covering the framed window" : "");
            return false;
        });
        if (framed) return framed;
        return framed << "; seen " << seen;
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

// Pixels of the picture at r (screen coordinates) that lie outside `except`, against the
// same pixels of another picture of r; "" when they agree.
std::string CompareOutside(const gctest::Pixels& expected, const gctest::Pixels& actual, const RECT& r,
                           const RECT& except) {
    if (expected.width != actual.width || expected.height != actual.height) return "sizes differ";
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const POINT p = {r.left + x, r.top + y};
            if (PtInRect(&except, p) || expected.At(x, y) == actual.At(x, y)) continue;
            std::ostringstream text;
            text << "pixel (" << x << "," << y << "): expected " << std::hex << expected.At(x, y) << ", got "
                 << actual.At(x, y);
            return text.str();
        }
    return "";
}

TEST_F(PickerPath, APartlyCoveredWindowIsSavedAsTheScreenShowsItWithoutBlackHoles) {
    StartWithSettings();
    const RECT r = WindowRect(helper.pattern);
    // What the window shows while nothing covers it.
    const gctest::Pixels uncovered = ScreenPixels(r);
    // Another of the helper's windows in front of the lower right of it.
    ASSERT_TRUE(SetWindowPos(helper.buttonHost, HWND_TOP, (r.left + r.right) / 2, r.top + 80, 0, 0,
                             SWP_NOSIZE | SWP_NOACTIVATE));
    gctest::PumpMessagesFor(300);
    const RECT cover = WindowRect(helper.buttonHost);
    RECT overlap = {};
    ASSERT_TRUE(IntersectRect(&overlap, &r, &cover)) << "the helper's window does not cover the picked one";

    // The pointer on the visible title bar.
    ASSERT_TRUE(XMoveTo(Inside(r, 60, 8)));
    PressCombination(pickKey);
    EXPECT_TRUE(FramedAround(r));
    PressCombination(pickKey);
    // Where it is covered, another program's window cannot be drawn for us (under Wine,
    // or on Windows when it does not answer): the screen's picture there, the window in
    // front, as the user sees it.
    ExpectSaved(0, r, "the partly covered window");
    gctest::Pixels saved;
    ASSERT_TRUE(gctest::LoadImagePixels(PathOf("win000.BMP"), &saved));
    EXPECT_EQ("", CompareOutside(uncovered, saved, r, overlap))
        << "the part no window covers, against the window when nothing covered it";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// The framed window closed between the two presses, the pointer left where it was: what
// now lies under it is not what the user picked, and nothing is saved or counted.
TEST_F(PickerPath, AWindowClosedWhileFramedIsRefusedAndNothingIsCounted) {
    StartWithSettings();
    const RECT r = WindowRect(helper.pattern);
    ASSERT_TRUE(XMoveTo(Inside(r, 100, 100)));
    PressCombination(pickKey);
    ASSERT_TRUE(FramedAround(r));
    PostMessageA(helper.pattern, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor("the framed window to close", waitTimeout, [&] { return !IsWindow(helper.pattern); }));
    // No other window is framed in its place while the pointer stays.
    ASSERT_TRUE(NoFrames()) << "frames still stand after the framed window closed";
    PressCombination(pickKey);
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "the closed window's pick said nothing";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_NE(std::string::npos, ReadFile("error.log").find("Выбранное окно больше не существует")) << ReadFile("error.log");
    EXPECT_TRUE(FilesEndingWith(Folder(), ".BMP").empty()) << "a picture was saved for a window that had gone";
    EXPECT_EQ("0", Stored("TOTAL_PICTURES"));
}

TEST_F(PickerPath, EscEndsThePickerWithoutAPictureAndHoldsEscOnlyWhileItFrames) {
    StartWithSettings();
    const KeyCombination esc = {0, VK_ESCAPE};
    ASSERT_TRUE(CanRegisterHotkey(esc)) << "another program holds Esc";
    const RECT r = WindowRect(helper.pattern);
    ASSERT_TRUE(XMoveTo(Inside(r, 100, 100)));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PressCombination(pickKey);
        ASSERT_TRUE(FramedAround(r));
        EXPECT_FALSE(CanRegisterHotkey(esc)) << "Esc is not held while the picker frames";
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(NoFrames()) << "after Esc";
        EXPECT_TRUE(CanRegisterHotkey(esc)) << "Esc is still held after the picker ended";
    }
    // The picker starts anew, and its picture is the first one.
    PressCombination(pickKey);
    EXPECT_TRUE(FramedAround(r));
    PressCombination(pickKey);
    ExpectSaved(0, r, "the window picked after Esc");
    EXPECT_EQ(1u, FilesEndingWith(Folder(), ".BMP").size()) << "Esc saved a picture";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(PickerPath, TheTrayMenuAndTheSettingsDialogEndThePickerWithoutAPicture) {
    StartWithSettings("ON_DBL_SHOW_MAIN=1\r\n");
    const RECT r = WindowRect(helper.pattern);
    const struct {
        const char* what;
        bool settingsDialog;  // a double-click on the icon; otherwise a right click, the menu
    } ways[] = {{"the tray menu", false}, {"the settings dialog and its \"Отмена\"", true}};
    int index = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(XMoveTo(Inside(r, 100, 100)));
        PressCombination(pickKey);
        ASSERT_TRUE(FramedAround(r));
        if (way.settingsDialog) {
            SendTrayMouse(WM_LBUTTONDBLCLK);
            HWND dialog = WaitForDialog(App().Id(), "Настройки:");
            ASSERT_NE(nullptr, dialog) << "a double-click on the icon opened no settings dialog";
            EXPECT_TRUE(NoFrames()) << "with the settings dialog open";
            Click(dialog, IDC_CANCEL);
            ASSERT_TRUE(WaitUntilGone(dialog));
        } else {
            ASSERT_NE(nullptr, OpenTrayMenu());
            EXPECT_TRUE(NoFrames()) << "with the tray menu open";
            PressKey(VK_ESCAPE);
            ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
        }
        EXPECT_TRUE(NoFrames()) << "afterwards";
        // The next press starts the picker anew rather than capturing.
        ASSERT_TRUE(XMoveTo(Inside(r, 100, 100)));
        PressCombination(pickKey);
        EXPECT_TRUE(FramedAround(r));
        PressCombination(pickKey);
        ExpectSaved(index++, r, std::string("the window picked after ") + way.what);
    }
    EXPECT_EQ(2u, FilesEndingWith(Folder(), ".BMP").size());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
