// The rectangle the overlay's band spans between the anchor and the pointer, and the
// overlay's runner: open while its modal loop runs, never nested, ended as the user ends it.
#include "capture/AreaSelection.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SpanCase {
    const char* name;
    POINT anchor;
    POINT pointer;
    RECT expected;
};

// The anchor at (100, 50); the pointer in each direction, on each axis and on the anchor.
const SpanCase kSpanCases[] = {
    {"DownRight", {100, 50}, {300, 250}, {100, 50, 300, 250}},
    {"UpLeft", {100, 50}, {40, 10}, {40, 10, 100, 50}},
    {"UpRight", {100, 50}, {300, 10}, {100, 10, 300, 50}},
    {"DownLeft", {100, 50}, {40, 250}, {40, 50, 100, 250}},
    {"RightOnTheAnchorsRow", {100, 50}, {300, 50}, {100, 50, 300, 50}},
    {"AboveOnTheAnchorsColumn", {100, 50}, {100, 10}, {100, 10, 100, 50}},
    {"OnTheAnchor", {100, 50}, {100, 50}, {100, 50, 100, 50}},
    {"NegativeCoordinates", {-20, -30}, {-100, 5}, {-100, -30, -20, 5}},
};

class SpanRectCases : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanRectCases, SpansTheAnchorAndThePointer) {
    const SpanCase& c = GetParam();
    RECT r = SpanRect(c.anchor, c.pointer);
    EXPECT_EQ(c.expected.left, r.left);
    EXPECT_EQ(c.expected.top, r.top);
    EXPECT_EQ(c.expected.right, r.right);
    EXPECT_EQ(c.expected.bottom, r.bottom);
}

INSTANTIATE_TEST_SUITE_P(Directions, SpanRectCases, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

TEST(HasArea, OnlyAPositiveWidthAndHeightCount) {
    const struct {
        RECT r;
        bool expected;
    } cases[] = {
        {{0, 0, 0, 0}, false},      {{10, 10, 10, 50}, false}, {{10, 10, 50, 10}, false},
        {{50, 10, 10, 50}, false},  {{10, 50, 50, 10}, false}, {{10, 10, 11, 11}, true},
        {{-5, -5, 5, 5}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, HasArea(c.r)) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

TEST(OnBand, TheBandAndItsFourCornersCountNothingOutsideOrOnAnEmptyBand) {
    const RECT band = {100, 50, 200, 150};
    const struct {
        POINT p;
        bool expected;
    } cases[] = {
        {{100, 50}, true},  {{200, 50}, true},  {{100, 150}, true}, {{200, 150}, true},  // corners
        {{150, 100}, true}, {{200, 100}, true}, {{150, 150}, true},                     // inside, far edges
        {{99, 100}, false}, {{201, 100}, false}, {{150, 49}, false}, {{150, 151}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, OnBand(band, c.p)) << c.p.x << "," << c.p.y;
    // Before any drag, or after a click, there is no band to click on.
    EXPECT_FALSE(OnBand(RECT{0, 0, 0, 0}, POINT{0, 0}));
    EXPECT_FALSE(OnBand(RECT{150, 150, 150, 150}, POINT{150, 150}));
}

// What a run of the overlay is to see and do from inside its modal loop: a timer of a
// window of the test's, dispatched by that loop, looks at the runner, asks for a second
// overlay and then posts the user's messages to the overlay.
struct RunProbe {
    AreaOverlay* overlay;
    const AreaOverlayHost* host;
    std::vector<MSG> input;  // hwnd filled in when posted
    bool openInside = false;
    INT_PTR nestedEnd = 0;
    HWND overlayWindow = nullptr;
};

BOOL CALLBACK FindOverlayWindow(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
    auto* probe = reinterpret_cast<RunProbe*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    EnumThreadWindows(GetCurrentThreadId(), FindOverlayWindow, reinterpret_cast<LPARAM>(&probe->overlayWindow));
    if (!probe->overlayWindow) return 0;  // not shown yet: the next tick
    KillTimer(window, wParam);
    probe->openInside = probe->overlay->IsOpen();
    probe->nestedEnd = probe->overlay->Run(GetModuleHandleA(nullptr), IDD_AREA_OVERLAY, *probe->host).end;
    for (const MSG& m : probe->input) PostMessageA(probe->overlayWindow, m.message, m.wParam, m.lParam);
    return 0;
}

// A window of the test's thread whose timer runs the probe.
class ProbeWindow {
public:
    explicit ProbeWindow(RunProbe* probe) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "AreaOverlayProbe";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(probe));
        SetTimer(window, 1, 100, nullptr);
    }
    ~ProbeWindow() { DestroyWindow(window); }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;
    bool Made() const { return window != nullptr; }

private:
    HWND window = nullptr;
};

AreaMenuChoice NoMenu(void*, HWND) { return AreaMenuChoice::none; }

TEST(AreaOverlay, IsOpenWhileItRunsNeverNestsAndEndsAsTheUserEndsIt) {
    const struct {
        const char* name;
        std::vector<MSG> input;
        INT_PTR end;
        bool released;
    } cases[] = {
        {"Esc's release", {MSG{nullptr, WM_KEYUP, VK_ESCAPE, 0, 0, {}}}, overlayEscaped, false},
        {"the dialog manager's cancel", {MSG{nullptr, WM_COMMAND, IDCANCEL, 0, 0, {}}}, overlayEscaped, false},
        {"a click", {MSG{nullptr, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {}}, MSG{nullptr, WM_LBUTTONUP, 0, 0, 0, {}}},
         overlayDone, true},
        // The end of the click that opened it: the overlay stays.
        {"a release without a press, then Esc",
         {MSG{nullptr, WM_LBUTTONUP, 0, 0, 0, {}}, MSG{nullptr, WM_KEYUP, VK_ESCAPE, 0, 0, {}}}, overlayEscaped, false},
    };
    AreaOverlay overlay;
    const AreaOverlayHost host = {nullptr, NoMenu};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(overlay.IsOpen()) << "before the run";
        RunProbe probe = {&overlay, &host, c.input};
        const ProbeWindow probeWindow(&probe);
        ASSERT_TRUE(probeWindow.Made());

        const AreaOverlayResult result = overlay.Run(GetModuleHandleA(nullptr), IDD_AREA_OVERLAY, host);

        ASSERT_NE(nullptr, probe.overlayWindow) << "the overlay was never shown";
        EXPECT_TRUE(probe.openInside);
        EXPECT_EQ(overlayNotOpened, probe.nestedEnd) << "a second overlay over the first";
        EXPECT_EQ(c.end, result.end);
        EXPECT_EQ(c.released, result.released);
        EXPECT_FALSE(overlay.IsOpen()) << "after the run";
        EXPECT_FALSE(IsWindow(probe.overlayWindow));
    }
    // A dialog that cannot be made is an overlay not opened, and none stays open.
    EXPECT_EQ(overlayNotOpened, overlay.Run(GetModuleHandleA(nullptr), 0x7FFF, host).end);
    EXPECT_FALSE(overlay.IsOpen());
}

}  // namespace
