#include "app/DialogPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A captioned dialog of this thread with these extra styles, at a place, created hidden.
HWND StyledDialog(DWORD style, int x, int y, int width, int height) {
    return CreateWindowExA(0, "#32770", "test", WS_POPUP | WS_CAPTION | WS_SYSMENU | style, x, y, width, height,
                           nullptr, nullptr, nullptr, nullptr);
}

// Where the pointer's point would put a window of this size: centred on the point, moved
// wholly into the area.
POINT AtPoint(const RECT& area, POINT p, int width, int height) {
    return {(std::max)(area.left, (std::min)(p.x - width / 2, area.right - width)),
            (std::max)(area.top, (std::min)(p.y - height / 2, area.bottom - height))};
}

TEST(DialogPlacement, ACentredDialogGoesToTheWorkAreasCentreAnyOtherToThePointerUnlessItIsThere) {
    // The pointer on the primary monitor, away from its centre.
    ASSERT_TRUE(SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 3, GetSystemMetrics(SM_CYSCREEN) / 3));
    const RECT area = WorkAreaAtPointer();
    POINT pointer = {};
    GetCursorPos(&pointer);
    const int width = 200, height = 120;
    const POINT centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    const POINT atCentre = {centre.x - width / 2, centre.y - height / 2};
    const POINT atPointer = AtPoint(area, pointer, width, height);
    const POINT over = {pointer.x - 10, pointer.y - 10};  // a window with the pointer on it
    const struct {
        const char* what;
        DWORD style;
        int x, y;
        POINT expected;
    } cases[] = {
        {"in the work area with the pointer on it", 0, over.x, over.y, over},
        {"at the work area's corner", 0, area.left, area.top, atPointer},
        {"above and left of every monitor", 0, area.left - 5000, area.top - 5000, atPointer},
        {"partly past the right edge", 0, area.right - 50, area.top + 10, atPointer},
        {"centred, with the pointer on it", DS_CENTER, over.x, over.y, atCentre},
        {"centred, off every monitor", DS_CENTER, area.left - 5000, area.top, atCentre},
    };
    for (const auto& c : cases) {
        HWND window = StyledDialog(c.style, c.x, c.y, width, height);
        ASSERT_NE(nullptr, window);
        PlaceAtPointer(window);
        const RECT r = RectOf(window);
        EXPECT_EQ(c.expected.x, r.left) << c.what;
        EXPECT_EQ(c.expected.y, r.top) << c.what;
        EXPECT_TRUE(Within(r, area)) << c.what;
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
