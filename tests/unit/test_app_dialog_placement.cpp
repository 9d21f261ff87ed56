#include "app/DialogPlacement.h"

#include <gtest/gtest.h>

namespace {

RECT RectOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A captioned dialog of this thread, at a place, created hidden.
HWND Dialog(int x, int y, int width, int height) {
    return CreateWindowExA(0, "#32770", "test", WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST(DialogPlacement, AWindowWhollyInThePointersWorkAreaStaysAndAnyOtherIsCentredThere) {
    const RECT area = WorkAreaAtPointer();
    const int width = 200, height = 120;
    const struct {
        const char* what;
        int x, y;
        bool stays;
    } cases[] = {
        {"inside", area.left + 10, area.top + 10, true},
        {"above and left of every monitor", area.left - 5000, area.top - 5000, false},
        {"partly past the right edge", area.right - 50, area.top + 10, false},
    };
    for (const auto& c : cases) {
        HWND window = Dialog(c.x, c.y, width, height);
        ASSERT_NE(nullptr, window);
        PlaceAtPointer(window);
        const RECT r = RectOf(window);
        if (c.stays) {
            EXPECT_EQ(c.x, r.left) << c.what;
            EXPECT_EQ(c.y, r.top) << c.what;
        } else {
            EXPECT_TRUE(Within(r, area)) << c.what;
            EXPECT_EQ(area.left + (area.right - area.left - width) / 2, r.left) << c.what;
            EXPECT_EQ(area.top + (area.bottom - area.top - height) / 2, r.top) << c.what;
        }
        DestroyWindow(window);
    }
}

TEST(DialogPlacement, WhileItExistsADialogIsPlacedAtItsFirstActivationOnly) {
    const RECT area = WorkAreaAtPointer();
    HWND window = Dialog(area.left - 5000, area.top - 5000, 200, 120);
    ASSERT_NE(nullptr, window);
    {
        const DialogPlacement placement;
        ShowWindow(window, SW_SHOW);
        SetActiveWindow(window);
        EXPECT_TRUE(Within(RectOf(window), area));
        // Moved away by the user afterwards: a later activation leaves it there.
        SetWindowPos(window, nullptr, area.left - 5000, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(window, SW_HIDE);
        ShowWindow(window, SW_SHOW);
        SetActiveWindow(window);
        EXPECT_EQ(area.left - 5000, RectOf(window).left);
    }
    DestroyWindow(window);
}

}  // namespace
