// The window picker against the real platform: the tracking thread frames the window
// under the pointer, with a ring as wide as the DPI asks, and follows it; the stop ends the thread, takes the frames away and
// names the window framed last.
#include "capture/WindowPicker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<HWND> FrameStrips() {
    std::vector<HWND> strips;
    for (HWND w = FindWindowExA(nullptr, nullptr, "GC_PickerFrame", nullptr); w;
         w = FindWindowExA(nullptr, w, "GC_PickerFrame", nullptr))
        if (IsWindowVisible(w)) strips.push_back(w);
    return strips;
}

RECT RectOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

// The narrowest frame the user is to see: 2 pixels at 96 DPI, scaled.
int NarrowestFrame() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return MulDiv(2, dpi, 96);
}

// Waits (pumping this thread's windows) until the frames stand around r: the strips
// together span a ring as wide on every side, at least the narrowest frame, and none of
// them covers any of r.
::testing::AssertionResult FramedAround(const RECT& r) {
    RECT seen = {};
    std::string covering;
    for (int i = 0; i < 200; ++i) {
        gctest::PumpMessagesFor(25);
        std::vector<HWND> strips = FrameStrips();
        if (strips.size() != WindowPicker::stripCount) continue;
        seen = RECT{};
        covering.clear();
        for (HWND strip : strips) {
            RECT s = RectOf(strip), overlap = {};
            UnionRect(&seen, &seen, &s);
            if (IntersectRect(&overlap, &s, &r)) covering = "a strip covers the framed window";
        }
        const int width = r.left - seen.left;
        if (width >= NarrowestFrame() && r.top - seen.top == width && seen.right - r.right == width &&
            seen.bottom - r.bottom == width && covering.empty())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "frames at " << seen.left << "," << seen.top << "," << seen.right << ","
                                         << seen.bottom << " around " << r.left << "," << r.top << "," << r.right
                                         << "," << r.bottom << " " << covering;
}

// Under Wine a pointer move can be lost or undone while windows come and go: the move is
// repeated until the platform reports the pointer there.
void MovePointerTo(int x, int y) {
    for (int i = 0; i < 40; ++i) {
        SetCursorPos(x, y);
        gctest::PumpMessagesFor(25);
        POINT p = {};
        if (GetCursorPos(&p) && p.x == x && p.y == y) return;
    }
    ADD_FAILURE() << "the pointer does not stay at " << x << "," << y;
}

HWND ShowWindowAt(int x, int y) {
    HWND w = CreateWindowExA(WS_EX_TOPMOST, "Static", "", WS_POPUP | WS_VISIBLE | WS_BORDER, x, y, 200, 150, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    gctest::PumpMessagesFor(100);
    return w;
}

TEST(WindowPicker, FramesTheWindowUnderThePointerAndTheStopNamesTheLastOne) {
    HWND first = ShowWindowAt(100, 100);
    HWND second = ShowWindowAt(400, 100);
    ASSERT_TRUE(first && second);
    MovePointerTo(150, 150);

    WindowPicker picker;
    ASSERT_TRUE(picker.Start());
    EXPECT_TRUE(picker.IsActive());
    EXPECT_TRUE(FramedAround(RectOf(first)));
    MovePointerTo(450, 150);
    EXPECT_TRUE(FramedAround(RectOf(second)));
    // The frames are never what the pointer finds: the point lies on them.
    for (HWND strip : FrameStrips()) EXPECT_NE(strip, WindowFromPoint(POINT{398, 150}));

    EXPECT_EQ(second, picker.Stop());
    EXPECT_FALSE(picker.IsActive());
    EXPECT_EQ(nullptr, FindWindowA("GC_PickerFrame", nullptr)) << "the frames are still there after the stop";
    EXPECT_EQ(nullptr, picker.Stop()) << "a stopped picker names no window";

    // A second run starts afresh.
    MovePointerTo(150, 150);
    ASSERT_TRUE(picker.Start());
    EXPECT_TRUE(FramedAround(RectOf(first)));
    EXPECT_EQ(first, picker.Stop());
    DestroyWindow(first);
    DestroyWindow(second);
}

// A picker that ends while it tracks ends its thread first: its frames go with it.
TEST(WindowPicker, APickerThatEndsWhileTrackingTakesItsFramesAway) {
    HWND window = ShowWindowAt(100, 100);
    ASSERT_TRUE(window);
    MovePointerTo(150, 150);
    {
        WindowPicker picker;
        ASSERT_TRUE(picker.Start());
        EXPECT_TRUE(FramedAround(RectOf(window)));
    }
    EXPECT_EQ(nullptr, FindWindowA("GC_PickerFrame", nullptr)) << "the frames outlived the picker";
    DestroyWindow(window);
}

// What the picker finds under a point: the innermost visible child, a group box only
// where nothing else lies, the skipped frames looked through, the desktop where no
// window is.
TEST(WindowUnderPoint, FindsTheInnermostChildAndLooksThroughGroupBoxesAndFrames) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND host = CreateWindowExA(WS_EX_TOPMOST, "Static", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                nullptr, instance, nullptr);
    ASSERT_NE(nullptr, host);
    // The group box lies in front of the button, as in a dialog whose template lists it first.
    HWND button = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 40, 60, 100, 40, host,
                                  nullptr, instance, nullptr);
    HWND group = CreateWindowExA(0, "Button", "g", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 250, 150, host,
                                 nullptr, instance, nullptr);
    SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND hidden = CreateWindowExA(0, "Static", "", WS_CHILD, 200, 60, 40, 40, host, nullptr, instance, nullptr);
    HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Static", "", WS_POPUP | WS_VISIBLE, 90, 90, 60,
                                 60, nullptr, nullptr, instance, nullptr);
    ASSERT_TRUE(button && group && hidden && cover);
    gctest::PumpMessagesFor(100);
    ASSERT_EQ(group, GetWindow(host, GW_CHILD)) << "the group box is not in front of the button";

    const struct {
        POINT at;
        HWND expected;
        const char* what;
    } cases[] = {
        {{190, 180}, button, "the button inside the group box"},
        {{300, 200}, group, "the group box's empty inside"},
        {{320, 180}, group, "where a hidden child lies"},
        {{380, 280}, host, "the host outside the group box"},
        {{105, 105}, host, "the corner of the host under the skipped window"},
        {{700, 600}, GetDesktopWindow(), "the bare desktop"},
    };
    HWND skipped[] = {cover};
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, WindowUnderPoint(c.at, skipped, 1)) << c.what << " at " << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(cover, WindowUnderPoint(POINT{105, 105}, nullptr, 0)) << "unskipped, the window in front is found";
    DestroyWindow(cover);
    DestroyWindow(host);
}

}  // namespace
