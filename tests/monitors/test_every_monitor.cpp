// A desk of three monitors: the whole desktop is every monitor, the overlay spans them,
// the fixed area, the active window and the picker work on each of them and across, and
// what no monitor shows is black. Every picture is judged against the screens (the X
// root window read by ImageMagick, or the screen DC).
#include "World.h"

#include "windows_helper/WindowsHelper.h"

#include <cstdio>

using namespace gce2e;
using namespace gcworld;

namespace {

const KeyCombination desktopKey = {MOD_SHIFT, VK_F7};  // "Снимать весь экран"=374
const KeyCombination areaKey = {MOD_SHIFT, VK_F8};     // "Снимать область"=375
const KeyCombination activeKey = {MOD_SHIFT, VK_F12};  // "Снимать активное окно"=379
const KeyCombination selectKey = {MOD_SHIFT, VK_F6};   // "Выделять область"=373
const KeyCombination pickerKey = {MOD_SHIFT, VK_F9};   // "Снимать окно под курсором"=376
const KeyCombination mdiChildKey = {MOD_SHIFT, VK_F11}; // "Снимать активное дочернее окно"=378
const KeyCombination clientKey = {MOD_SHIFT, VK_F10};   // "Снимать клиентскую область"=377

const char hotkeys[] =
    "Снимать весь экран=374\r\nСнимать область=375\r\nСнимать активное окно=379\r\n"
    "Выделять область=373\r\nСнимать окно под курсором=376\r\nСнимать активное дочернее окно=378\r\n"
    "Снимать клиентскую область=377\r\n";

RECT ClientOnScreen(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class EveryMonitor : public GlintcatcherApp {
protected:
    void SetUp() override {
        ASSERT_EQ("", CheckWorld());
        ASSERT_TRUE(helper.Start(Folder()));
    }

    void StartWith(const std::string& extra) {
        WriteSettings(std::string("[SETTINGS]\r\n") + hotkeys + "COMPRESSION_TYPE=1\r\nPATH_TEMPLATE=" +
                      PathOf("pic$TTL.") + "\r\n" + extra);
        ASSERT_TRUE(Start());
    }
    std::string Picture(int index) const { return PathOf("pic00" + std::to_string(index) + ".PNG"); }

    // The saved picture against the screens at r, with what no monitor shows black.
    void ExpectSaved(int index, const RECT& r, const std::string& what) {
        gctest::Pixels saved;
        ASSERT_TRUE(SavedPicture(Picture(index), &saved)) << what;
        EXPECT_EQ("", gctest::ComparePixels(ScreenAsShown(r), saved)) << what << ": against the screens at " << Text(r);
    }
    // The window in front, as after a click on its title bar. Without a window manager
    // the click does not always activate it (the docked tray icon keeps the front), so
    // the window is also brought forward as a task switcher would.
    void BringToFront(HWND window) {
        ASSERT_TRUE(XClickAt(Inside(WindowRect(window), 150, 8)));
        if (GetForegroundWindow() != window) SetForegroundWindow(window);
        WaitFor("the window in front", waitTimeout, [&] { return GetForegroundWindow() == window; });
        HWND front = GetForegroundWindow();
        DWORD owner = 0;
        GetWindowThreadProcessId(front, &owner);
        ASSERT_EQ(window, front) << "in front: " << ClassOf(front) << " \"" << TextOf(front) << "\" of process "
                                 << owner << " at " << Text(WindowRect(front)) << "; the helper is "
                                 << helper.process.Id() << ", the program " << App().Id();
    }
    // The program's overlay: its only visible dialog without a caption.
    HWND WaitForOverlay() {
        HWND overlay = nullptr;
        const bool opened = WaitFor("the overlay to open", waitTimeout, [&] {
            for (HWND w : ProcessWindows(App().Id(), "#32770", true))
                if (!(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION)) overlay = w;
            return overlay != nullptr;
        });
        if (!opened) ADD_FAILURE() << "no overlay opened";
        return overlay;
    }
    // Waits until the picker's frames stand around r, at least 2 pixels at 96 DPI wide.
    ::testing::AssertionResult FramedAround(const RECT& r) {
        return WaitFor("the picker's frames around " + Text(r), waitTimeout, [&] {
            RECT all = {};
            const std::vector<HWND> strips = ProcessWindows(App().Id(), "GC_PickerFrame", true);
            for (HWND strip : strips) {
                const RECT s = WindowRect(strip);
                UnionRect(&all, &all, &s);
            }
            // As wide as the DPI asks.
            const int narrowest = NarrowestCue();
            return !strips.empty() && r.left - all.left >= narrowest && r.top - all.top >= narrowest &&
                   all.right - r.right >= narrowest && all.bottom - r.bottom >= narrowest;
        });
    }
    // A drag on the overlay with the real (X) pointer, from one screen point to another.
    void Drag(POINT from, POINT to) {
        ASSERT_TRUE(XMoveTo(from));
        ASSERT_TRUE(XButton(1, true));
        ASSERT_TRUE(XMoveTo(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}));
        ASSERT_TRUE(XMoveTo(to));
        ASSERT_TRUE(XButton(1, false));
    }

    WindowsHelper helper;
};

TEST_F(EveryMonitor, TheWholeDesktopIsEveryMonitorAsTheScreensShowThemWithTheCursorWhereItIs) {
    StartWith("CAPTURE_WITH_CURSOR=1\r\n");
    // The pointer on the left monitor, over a plain part of the helper's window there.
    ASSERT_TRUE(MoveWindowTo(helper.pattern, POINT{-1100, -200}, helper));
    const POINT cursor = {-1000, -100};
    ASSERT_TRUE(XMoveTo(cursor));
    PressCombination(desktopKey);
    gctest::Pixels saved;
    ASSERT_TRUE(SavedPicture(Picture(0), &saved));
    ASSERT_EQ(4224, saved.width);
    ASSERT_EQ(1380, saved.height);

    gctest::Pixels root;
    ASSERT_TRUE(XRootPicture(Folder(), &root));
    ASSERT_EQ(4224, root.width);
    // Pixel for pixel as the X screen shows each monitor, except where the arrow is drawn;
    // black where no monitor is.
    const POINT origin = XRootOrigin();
    // The arrow grows with the DPI (32 pixels at 96, 48 at 144).
    const int reach = 2 * GetSystemMetrics(SM_CXCURSOR);
    const POINT at = {cursor.x - origin.x, cursor.y - origin.y};
    const RECT arrow = {at.x, at.y, at.x + reach, at.y + reach};
    const std::vector<RECT> monitors = Monitors();
    long differing = 0, arrowPixels = 0, notBlack = 0;
    RECT where = {};
    char first[96] = "";
    for (int y = 0; y < saved.height; ++y) {
        for (int x = 0; x < saved.width; ++x) {
            const POINT p = {x, y};
            if (!Shown(monitors, POINT{x + origin.x, y + origin.y})) {
                notBlack += saved.At(x, y) != 0;
            } else if (PtInRect(&arrow, p)) {
                arrowPixels += saved.At(x, y) != root.At(x, y);
            } else if (saved.At(x, y) != root.At(x, y)) {
                if (!differing++) {
                    std::snprintf(first, sizeof first, "(%ld, %ld) saved %06lx, X screen %06lx", long(x + origin.x),
                                  long(y + origin.y), static_cast<unsigned long>(saved.At(x, y)),
                                  static_cast<unsigned long>(root.At(x, y)));
                }
                const RECT one = {x, y, x + 1, y + 1};
                UnionRect(&where, &where, &one);
            }
        }
    }
    OffsetRect(&where, origin.x, origin.y);
    EXPECT_EQ(0, differing) << "pixels of the monitors that differ from import -window root, within "
                            << Text(where) << ", the first at " << first << "; the arrow's area "
                            << Text(RECT{cursor.x, cursor.y, cursor.x + reach, cursor.y + reach});
    EXPECT_EQ(0, notBlack) << "pixels outside every monitor that are not black";
    EXPECT_GT(arrowPixels, 20) << "no arrow drawn at the pointer on the left monitor";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
}

TEST_F(EveryMonitor, AFixedAreaAtNegativeCoordinatesIsTakenFromItsMonitorsAndOneOutsideAllIsRefused) {
    const struct {
        const char* what;
        RECT area;
    } cases[] = {
        {"on the left monitor", RECT{-1200, -250, -900, -50}},
        {"on the right monitor, above the primary one", RECT{2000, -280, 2400, -20}},
        {"across the left and the primary monitor", RECT{-150, 100, 250, 300}},
        {"partly in the gap below the left monitor", RECT{-300, 650, 100, 800}},
    };
    int index = 0;
    for (const auto& c : cases) {
        const RECT& a = c.area;
        StartWith("CAPTURE_WITH_CURSOR=0\r\nAREA_LEFT=" + std::to_string(a.left) + "\r\nAREA_TOP=" +
                  std::to_string(a.top) + "\r\nAREA_RIGHT=" + std::to_string(a.right - a.left) +
                  "\r\nAREA_BOTTOM=" + std::to_string(a.bottom - a.top) + "\r\nTOTAL_PICTURES=" +
                  std::to_string(index) + "\r\n");
        PressCombination(areaKey);
        ExpectSaved(index++, a, c.what);
        EXPECT_EQ(0, ExitThroughTrayMenu());
    }
    // Below the left monitor and left of the primary one: no monitor shows any of it.
    const size_t saved = FilesEndingWith(Folder(), ".PNG").size();
    StartWith("AREA_LEFT=-1200\r\nAREA_TOP=800\r\nAREA_RIGHT=300\r\nAREA_BOTTOM=200\r\n");
    PressCombination(areaKey);
    WaitFor("error.log", waitTimeout, [&] { return HasFile("error.log"); });
    EXPECT_NE(std::string::npos, ReadFile("error.log").find("Область снимка лежит вне всех мониторов"))
        << ReadFile("error.log");
    EXPECT_EQ(saved, FilesEndingWith(Folder(), ".PNG").size()) << "a picture of nothing was saved";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(EveryMonitor, TheOverlaySpansEveryMonitorAndADragOnTheLeftOneOrAcrossTwoIsCaptured) {
    StartWith("CAPTURE_WITH_CURSOR=0\r\n");
    BringToFront(helper.pattern);
    const struct {
        const char* what;
        POINT from, to;
    } drags[] = {
        {"up and to the left, on the left monitor", POINT{-700, 100}, POINT{-1000, -200}},
        {"across the left and the primary monitor", POINT{-200, 300}, POINT{300, 500}},
        {"across the primary and the right monitor", POINT{1800, 300}, POINT{2100, 400}},
    };
    int index = 0;
    for (const auto& d : drags) {
        ASSERT_TRUE(XMoveTo(POINT{300, 200}));
        PressCombination(selectKey);
        HWND overlay = WaitForOverlay();
        ASSERT_NE(nullptr, overlay);
        const RECT r = WindowRect(overlay);
        EXPECT_EQ(Text(virtualScreen), Text(r)) << "the overlay's window rectangle (physical pixels)";
        Drag(d.from, d.to);
        ASSERT_TRUE(WaitUntilGone(overlay));
        const RECT dragged = {std::min(d.from.x, d.to.x), std::min(d.from.y, d.to.y), std::max(d.from.x, d.to.x),
                              std::max(d.from.y, d.to.y)};
        // The pointer stands at a corner, outside the picture's last column and row.
        ExpectSaved(index++, dragged, d.what);
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// The overlay's cues on the monitors left and right of the primary one: the cross across
// the pointer's monitor alone, the frame and the size label, as wide as the DPI asks and
// in the label's text at that DPI; the picture has none of them.
TEST_F(EveryMonitor, TheOverlaysCuesStandOnThePointersMonitorAsWideAsTheDpiAsks) {
    StartWith("CAPTURE_WITH_CURSOR=0\r\n");
    ASSERT_TRUE(helper.ShowBackdrop(RGB(128, 128, 128)));
    const POINT waiting = {-640, 200};
    ASSERT_TRUE(XMoveTo(waiting));
    gctest::PumpMessagesFor(200);
    const ScreenShot frozen = TakeScreenShot(virtualScreen);
    PressCombination(selectKey);
    ASSERT_NE(nullptr, WaitForOverlay());
    std::string said;
    ScreenShot shot;
    EXPECT_TRUE(WaitFor("the cross on the left monitor", waitTimeout, [&] {
        shot = TakeScreenShot(virtualScreen);
        said = CrossShown(frozen, shot, waiting, leftMonitor);
        return said.empty();
    })) << said;
    KeepScreenShot("world-cross-" + std::to_string(WorldDpi()), shot);

    const POINT anchor = {2100, -250}, to = {2400, -100};
    ASSERT_TRUE(XMoveTo(anchor));
    ASSERT_TRUE(XButton(1, true));
    ASSERT_TRUE(XMoveTo(POINT{2250, -170}));
    ASSERT_TRUE(XMoveTo(to));
    const RECT band = {anchor.x, anchor.y, to.x, to.y};
    RECT label = {};
    EXPECT_TRUE(WaitFor("the frame and the size on the right monitor", waitTimeout, [&] {
        shot = TakeScreenShot(virtualScreen);
        said = FrameShown(frozen, shot, band, to, &label);
        return said.empty();
    })) << said;
    KeepScreenShot("world-drag-" + std::to_string(WorldDpi()), shot);
    EXPECT_EQ("", LabelReads(shot, label, L"300 \u00D7 150"));
    ASSERT_TRUE(XButton(1, false));
    ExpectSaved(0, band, "the band on the right monitor");
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(EveryMonitor, TheActiveWindowAndThePickerTakeAWindowOnAnyMonitorAcrossTwoAndPartlyOffAll) {
    StartWith("CAPTURE_WITH_CURSOR=0\r\n");
    // The MDI frame out of the way: a window's parts that another window covered read
    // black through its own DC.
    ASSERT_TRUE(MoveWindowTo(helper.frame, POINT{1000, 690}, helper));
    const struct {
        const char* what;
        POINT at;
    } places[] = {
        {"on the left monitor", POINT{-1180, -200}},
        {"on the right monitor", POINT{2300, -250}},
        {"across the left and the primary monitor", POINT{-150, 200}},
        {"partly in the gap below the left monitor", POINT{-200, 600}},
    };
    int index = 0;
    for (const auto& p : places) {
        ASSERT_TRUE(MoveWindowTo(helper.pattern, p.at, helper)) << p.what;
        BringToFront(helper.pattern);
        ASSERT_TRUE(XMoveTo(Inside(WindowRect(helper.pattern), 100, 100)));
        const RECT r = WindowRect(helper.pattern);
        PressCombination(activeKey);
        ExpectSaved(index++, r, std::string("the active window ") + p.what);

        // The picker: frame it with the pointer over it, then take it.
        PressCombination(pickerKey);
        ASSERT_TRUE(FramedAround(r));
        ASSERT_TRUE(XMoveTo(Inside(WindowRect(helper.pattern), 120, 110)));
        ASSERT_TRUE(FramedAround(r));
        PressCombination(pickerKey);
        ExpectSaved(index++, r, std::string("the picked window ") + p.what);
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(EveryMonitor, TheMdiChildTheClientAreaAndCorrectionsWorkOnTheLeftMonitorAndAcrossTwo) {
    // Every edge moved outwards, over what lies around the window.
    StartWith("CAPTURE_WITH_CURSOR=0\r\nCORRECT_TOP=-3\r\nCOORECT_LEFT=-5\r\nCORRECT_BOTTOM=10\r\n"
              "CORRECT_RIGHT=4\r\n");
    ASSERT_TRUE(MoveWindowTo(helper.pattern, POINT{1000, 690}, helper));
    const POINT places[] = {{-1000, -250}, {-300, 100}};
    int index = 0;
    for (const POINT& at : places) {
        ASSERT_TRUE(MoveWindowTo(helper.frame, at, helper));
        BringToFront(helper.frame);
        ASSERT_TRUE(XMoveTo(POINT{300, 200}));
        const RECT child = WindowRect(helper.child);
        PressCombination(mdiChildKey);
        ExpectSaved(index++, RECT{child.left - 5, child.top - 3, child.right + 4, child.bottom + 10},
                    "the active MDI child, corrected, at " + Text(child));
        PressCombination(clientKey);
        ExpectSaved(index++, ClientOnScreen(helper.child), "the MDI child's client area at " + Text(child));
        const RECT frame = WindowRect(helper.frame);
        PressCombination(activeKey);
        ExpectSaved(index++, RECT{frame.left - 5, frame.top - 3, frame.right + 4, frame.bottom + 10},
                    "the active window, corrected, at " + Text(frame));
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
