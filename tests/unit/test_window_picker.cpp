// The window picker against the real platform: the tracking thread frames the window
// under the pointer and follows it; the stop ends the thread, takes the frames away and
// names the window framed last.
#include "capture/WindowPicker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

HWND FrameWindow() {
    HWND frame = FindWindowA("GC_PickerFrame", nullptr);
    return frame && IsWindowVisible(frame) ? frame : nullptr;
}

RECT RectOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

// Waits (pumping this thread's windows) until the frames stand 3 pixels around r.
::testing::AssertionResult FramedAround(const RECT& r) {
    RECT seen = {};
    for (int i = 0; i < 200; ++i) {
        gctest::PumpMessagesFor(25);
        HWND frame = FrameWindow();
        if (!frame) continue;
        seen = RectOf(frame);
        if (seen.left == r.left - 3 && seen.top == r.top - 3 && seen.right == r.right + 3 && seen.bottom == r.bottom + 3)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "frames at " << seen.left << "," << seen.top << "," << seen.right << ","
                                         << seen.bottom << " around " << r.left << "," << r.top << "," << r.right
                                         << "," << r.bottom;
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
    SetCursorPos(150, 150);

    WindowPicker picker;
    ASSERT_TRUE(picker.Start());
    EXPECT_TRUE(picker.IsActive());
    EXPECT_TRUE(FramedAround(RectOf(first)));
    SetCursorPos(450, 150);
    EXPECT_TRUE(FramedAround(RectOf(second)));
    // The frames are never what the pointer finds: the point lies on them.
    EXPECT_NE(FrameWindow(), WindowFromPoint(POINT{398, 150}));

    EXPECT_EQ(second, picker.Stop());
    EXPECT_FALSE(picker.IsActive());
    EXPECT_EQ(nullptr, FindWindowA("GC_PickerFrame", nullptr)) << "the frames are still there after the stop";
    EXPECT_EQ(nullptr, picker.Stop()) << "a stopped picker names no window";

    // A second run starts afresh.
    SetCursorPos(150, 150);
    ASSERT_TRUE(picker.Start());
    EXPECT_TRUE(FramedAround(RectOf(first)));
    EXPECT_EQ(first, picker.Stop());
    DestroyWindow(first);
    DestroyWindow(second);
}

}  // namespace
