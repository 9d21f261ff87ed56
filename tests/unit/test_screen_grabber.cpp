// The screen grabber on the real window manager: windows of known content are put on the
// screen, captured, and each capture is compared pixel for pixel with what the screen
// shows over the rectangle that the capture mode is meant to take.
#include "capture/ScreenGrabber.h"
#include "platform/MemoryBitmap.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

using gctest::BitmapPixels;
using gctest::ComparePixels;
using gctest::Pixels;
using gctest::PumpMessagesFor;
using gctest::ScreenPixels;

namespace {

// ---------------------------------------------------------------------------------------
// Test windows

const int kCell = 40;  // cells big enough to hold the whole arrow cursor in one colour

COLORREF CellColour(int column, int row) {
    // Neighbouring cells always differ, and no cell is black, so that a capture one pixel
    // off, or an area left unpainted, shows at once.
    return RGB(60 + (column * 47 + row * 13) % 190, 60 + (column * 29 + row * 71) % 190,
               60 + (column * 89 + row * 37) % 190);
}

void PaintCells(HWND window, HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    for (int y = 0; y < client.bottom; y += kCell) {
        for (int x = 0; x < client.right; x += kCell) {
            HBRUSH brush = CreateSolidBrush(CellColour(x / kCell, y / kCell));
            RECT cell = {x, y, x + kCell, y + kCell};
            FillRect(dc, &cell, brush);
            DeleteObject(brush);
        }
    }
}

LRESULT CellsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool mdiChild) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        PaintCells(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    }
    return mdiChild ? DefMDIChildProcA(window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CellsProc(window, message, wParam, lParam, false);
}

// The same cells, drawn also for others who ask (WM_PRINTCLIENT, as PrintWindow does).
LRESULT CALLBACK PrintingPatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PRINTCLIENT) {
        PaintCells(window, reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CellsProc(window, message, wParam, lParam, false);
}

LRESULT CALLBACK MdiChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CellsProc(window, message, wParam, lParam, true);
}

LRESULT CALLBACK MdiFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_CREATE) {
        CLIENTCREATESTRUCT ccs = {nullptr, 50000};
        client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
                                 WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, window,
                                 nullptr, GetModuleHandleA(nullptr), &ccs);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(client));
        return client ? 0 : -1;
    }
    return DefFrameProcA(window, client, message, wParam, lParam);
}

const char kPatternClass[] = "GrabberTestPattern";
const char kPrintingPatternClass[] = "GrabberTestPrintingPattern";
const char kMdiFrameClass[] = "GrabberTestMdiFrame";
const char kMdiChildClass[] = "GrabberTestMdiChild";

void RegisterClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA wc = {};
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpfnWndProc = PatternProc;
    wc.lpszClassName = kPatternClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = PrintingPatternProc;
    wc.lpszClassName = kPrintingPatternClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = MdiChildProc;
    wc.lpszClassName = kMdiChildClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = MdiFrameProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kMdiFrameClass;
    RegisterClassA(&wc);
}

// Moves the pointer into a corner of the desktop, away from every test window, so that
// no hover effect changes a window between a capture and the look at the screen.
void ParkPointer() {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, 2);
}

// Puts the pointer on a screen point and tells whether it is there. Under Wine the X
// pointer can start outside the virtual desktop's X window, where SetCursorPos cannot
// move it and Wine soon reads the old place back; confining the pointer for a moment
// (ClipCursor) pulls it into the desktop first. Needs a foreground window of ours.
bool MovePointerTo(POINT p) {
    RECT spot = {p.x, p.y, p.x + 1, p.y + 1};
    ClipCursor(&spot);
    PumpMessagesFor(50);
    ClipCursor(nullptr);
    SetCursorPos(p.x, p.y);
    PumpMessagesFor(200);
    POINT now = {};
    GetCursorPos(&now);
    return now.x == p.x && now.y == p.y;
}

// Gives a window the foreground and lets it paint and the display settle.
void BringToFront(HWND window) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    UpdateWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessagesFor(300);
}

// A top-level window that is destroyed with the object.
class TestWindow {
public:
    TestWindow() = default;
    explicit TestWindow(HWND w) : handle(w) {}
    ~TestWindow() { Reset(); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    void Reset(HWND w = nullptr) {
        if (handle) DestroyWindow(handle);
        handle = w;
        PumpMessagesFor(50);
    }
    HWND Get() const { return handle; }

private:
    HWND handle = nullptr;
};

// A captioned, sizeable window of coloured cells, optionally with a menu bar.
HWND CreatePatternWindow(int x, int y, int width, int height, bool withMenu = false,
                         DWORD style = WS_OVERLAPPEDWINDOW) {
    RegisterClasses();
    HMENU menu = nullptr;
    if (withMenu) {
        menu = CreateMenu();
        AppendMenuA(menu, MF_STRING, 1, "File");
        AppendMenuA(menu, MF_STRING, 2, "View");
    }
    return CreateWindowExA(0, kPatternClass, "Pattern", style, x, y, width, height, nullptr, menu,
                           GetModuleHandleA(nullptr), nullptr);
}

// An MDI frame with its "MDIClient" child and, when asked for, one active MDI child.
struct MdiFrame {
    TestWindow frame;
    HWND client = nullptr;
    HWND child = nullptr;

    explicit MdiFrame(bool withChild) {
        RegisterClasses();
        frame.Reset(CreateWindowExA(0, kMdiFrameClass, "Frame",
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 120, 90, 560, 420,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
        client = reinterpret_cast<HWND>(GetWindowLongPtrA(frame.Get(), GWLP_USERDATA));
        BringToFront(frame.Get());
        if (withChild) {
            MDICREATESTRUCTA mcs = {};
            mcs.szClass = kMdiChildClass;
            mcs.szTitle = "Child";
            mcs.hOwner = GetModuleHandleA(nullptr);
            mcs.x = 30;
            mcs.y = 25;
            mcs.cx = 300;
            mcs.cy = 220;
            child = reinterpret_cast<HWND>(
                SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
            BringToFront(frame.Get());
        }
    }
};

RECT WindowRectOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

// The client area in screen coordinates.
RECT ClientScreenRect(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

Pixels ScreenOf(const RECT& r) {
    return ScreenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// What the screen shows over r with the arrow cursor drawn with its hotspot at the screen
// point hot, as an independent picture of a capture with the cursor in.
Pixels ScreenWithArrow(const RECT& r, POINT hot) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    ICONINFO info = {};
    GetIconInfo(arrow, &info);
    DrawIconEx(memory, hot.x - r.left - int(info.xHotspot), hot.y - r.top - int(info.yHotspot),
               arrow, 0, 0, 0, nullptr, DI_NORMAL);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    SelectObject(memory, old);
    Pixels p = BitmapPixels(picture);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return p;
}

std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Every test frees what it captured and leaves no window behind.
class GrabberTest : public ::testing::Test {
protected:
    void SetUp() override {
        grabber.withCursor = false;
        ParkPointer();
    }
    void TearDown() override { grabber.Free(); }

    // The capture against the screen over r, compared at once so that nothing moves in
    // between.
    std::string CaptureVersusScreen(const RECT& r) {
        return ComparePixels(ScreenOf(r), BitmapPixels(grabber.Bitmap()));
    }

    ScreenGrabber grabber;
};

// ---------------------------------------------------------------------------------------
// Action 0: the foreground window with per-edge corrections

struct MarginCase {
    const char* name;
    CaptureMargins margins;  // top, bottom, left, right
    // Expected capture relative to the window rectangle: its top-left corner's offset and
    // the change of width and height.
    int dx, dy, dw, dh;
};

const MarginCase kMarginCases[] = {
    {"None", {0, 0, 0, 0}, 0, 0, 0, 0},
    {"BottomPlus5", {0, 5, 0, 0}, 0, 0, 0, 5},     // 5 rows taller, ending 5 below
    {"BottomMinus5", {0, -5, 0, 0}, 0, 0, 0, -5},
    {"TopPlus5", {5, 0, 0, 0}, 0, 5, 0, -5},       // starts 5 lower, 5 shorter
    {"TopMinus5", {-5, 0, 0, 0}, 0, -5, 0, 5},
    {"LeftPlus5", {0, 0, 5, 0}, 5, 0, -5, 0},
    {"LeftMinus5", {0, 0, -5, 0}, -5, 0, 5, 0},
    {"RightPlus5", {0, 0, 0, 5}, 0, 0, 5, 0},      // 5 columns wider, ending 5 to the right
    {"RightMinus5", {0, 0, 0, -5}, 0, 0, -5, 0},
    {"AllEdges", {3, -4, -7, 6}, -7, 3, 13, -7},
};

class ActiveWindowMargins : public GrabberTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(ActiveWindowMargins, CapturesTheCorrectedWindowRectangle) {
    const MarginCase& c = GetParam();
    TestWindow window(CreatePatternWindow(200, 150, 360, 280));
    BringToFront(window.Get());
    ASSERT_EQ(GetForegroundWindow(), window.Get());
    grabber.margins = c.margins;

    ASSERT_TRUE(grabber.CaptureActiveWindow());

    RECT w = WindowRectOf(window.Get());
    RECT expected = {w.left + c.dx, w.top + c.dy, w.left + c.dx + (w.right - w.left) + c.dw,
                     w.top + c.dy + (w.bottom - w.top) + c.dh};
    // Beyond the window's edges too: what the screen shows there, never black.
    EXPECT_EQ("", CaptureVersusScreen(expected)) << "window " << RectText(w) << ", expected capture "
                                                   << RectText(expected);
}

INSTANTIATE_TEST_SUITE_P(Corrections, ActiveWindowMargins, ::testing::ValuesIn(kMarginCases),
                         [](const ::testing::TestParamInfo<MarginCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GrabberTest, CaptureWindowTakesTheWholeWindowWithoutCorrections) {
    TestWindow back(CreatePatternWindow(80, 60, 300, 240));
    TestWindow front(CreatePatternWindow(500, 200, 320, 260));
    BringToFront(back.Get());
    BringToFront(front.Get());
    grabber.margins = {4, 6, -3, 9};

    // A window named by the caller, not the foreground one, and no corrections.
    ASSERT_TRUE(grabber.CaptureWindow(back.Get()));
    EXPECT_EQ("", CaptureVersusScreen(WindowRectOf(back.Get())));

    // None named: the foreground window.
    ASSERT_TRUE(grabber.CaptureWindow());
    EXPECT_EQ("", CaptureVersusScreen(WindowRectOf(front.Get())));
}

// A popup of one colour in front, never activated, so that the windows behind it keep
// their looks.
HWND CreateCover(const RECT& r) {
    RegisterClasses();
    HWND cover = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOPMOST, kMdiFrameClass, "", WS_POPUP, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    UpdateWindow(cover);
    PumpMessagesFor(300);
    return cover;
}

// Where other windows cover it, or the screen ends, a window that draws itself for us
// gives its own client area; one that does not gives what the screen shows there. The
// parts the screen shows are the screen's.
TEST_F(GrabberTest, CaptureWindowTakesTheWindowsOwnDrawingWhereTheScreenDoesNotShowIt) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const struct {
        const char* what;
        const char* windowClass;
        bool drawsForUs;
        int left;  // the window is 300 wide: from screenWidth - 200 on, it reaches past the screen
    } cases[] = {
        {"covered, drawing itself for us", kPrintingPatternClass, true, 150},
        {"covered, not drawing itself for us", kPatternClass, false, 150},
        {"beyond the screen's edge, drawing itself for us", kPrintingPatternClass, true, screenWidth - 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegisterClasses();
        TestWindow window(CreateWindowExA(0, c.windowClass, "Covered", WS_OVERLAPPEDWINDOW, c.left, 120, 300, 240,
                                          nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
        BringToFront(window.Get());
        const RECT w = WindowRectOf(window.Get());
        const RECT client = ClientScreenRect(window.Get());
        // The cover lies over the lower right of the client area and past the window.
        const RECT coverAt = {client.left + 100, client.top + 60, w.right + 40, w.bottom + 40};
        TestWindow cover(c.left == 150 ? CreateCover(coverAt) : nullptr);
        RECT hidden = {};
        const RECT screen = {0, 0, screenWidth, GetSystemMetrics(SM_CYSCREEN)};
        if (cover.Get()) {
            IntersectRect(&hidden, &client, &coverAt);
        } else {
            hidden = client;
            hidden.left = screenWidth;
        }
        ASSERT_FALSE(IsRectEmpty(&hidden));
        // Only the part on the screen: a read reaching past it may come back all black.
        RECT visible = {};
        IntersectRect(&visible, &w, &screen);
        const Pixels onScreen = ScreenOf(visible);

        ASSERT_TRUE(grabber.CaptureWindow(window.Get()));
        const Pixels captured = BitmapPixels(grabber.Bitmap());
        ASSERT_EQ(w.right - w.left, captured.width);
        ASSERT_EQ(w.bottom - w.top, captured.height);
        std::string difference;
        for (int y = w.top; y < w.bottom && difference.empty(); ++y)
            for (int x = w.left; x < w.right && difference.empty(); ++x) {
                const POINT p = {x, y};
                const uint32_t got = captured.At(x - w.left, y - w.top);
                uint32_t expected = 0;
                if (PtInRect(&hidden, p) && c.drawsForUs) {
                    const COLORREF cell = CellColour((x - client.left) / kCell, (y - client.top) / kCell);
                    expected = uint32_t(GetRValue(cell)) << 16 | uint32_t(GetGValue(cell)) << 8 | GetBValue(cell);
                } else if (PtInRect(&screen, p)) {
                    expected = onScreen.At(x - visible.left, y - visible.top);
                } else {
                    continue;  // beyond the screen, outside the client area: nothing to judge by
                }
                if (got == expected) continue;
                char text[128];
                std::snprintf(text, sizeof text, "pixel (%d,%d) of the screen, %s part: expected %06X, got %06X", x, y,
                              PtInRect(&hidden, p) ? "hidden" : "shown", unsigned(expected), unsigned(got));
                difference = text;
            }
        EXPECT_EQ("", difference) << "window " << RectText(w) << ", hidden part of its client area " << RectText(hidden);
    }
}

// A window that is not on the screen gives no capture: the grabber holds what it held
// and names the reason.
void ExpectNotCaptured(ScreenGrabber& grabber, bool (*capture)(ScreenGrabber&, HWND), HWND window,
                       TargetProblem expected) {
    ASSERT_TRUE(grabber.CaptureRect(10, 10, 50, 40));
    HBITMAP held = grabber.Bitmap();
    EXPECT_FALSE(capture(grabber, window));
    EXPECT_EQ(int(expected), int(grabber.targetProblem));
    EXPECT_EQ(held, grabber.Bitmap());
    ASSERT_TRUE(grabber.CaptureRect(10, 10, 50, 40));
    EXPECT_EQ(int(TargetProblem::none), int(grabber.targetProblem)) << "after a capture that succeeded";
}

bool WholeWindow(ScreenGrabber& g, HWND w) { return g.CaptureWindow(w); }
bool ActiveWindow(ScreenGrabber& g, HWND) { return g.CaptureActiveWindow(); }
bool ClientAreaOf(ScreenGrabber& g, HWND) { return g.CaptureClientArea(true); }
bool MdiChild(ScreenGrabber& g, HWND) { return g.CaptureMdiChild(); }

TEST_F(GrabberTest, AMinimisedHiddenOrEmptyWindowGivesNoCapture) {
    TestWindow hidden(CreatePatternWindow(200, 150, 300, 200));
    RegisterClasses();
    TestWindow empty(CreateWindowExA(WS_EX_NOACTIVATE, kPatternClass, "", WS_POPUP | WS_VISIBLE, 100, 100, 0, 0,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    TestWindow minimised(CreatePatternWindow(200, 150, 300, 200));
    BringToFront(minimised.Get());
    ShowWindow(minimised.Get(), SW_MINIMIZE);
    PumpMessagesFor(300);
    ASSERT_TRUE(IsIconic(minimised.Get()));
    // The window picker's whole window.
    ExpectNotCaptured(grabber, WholeWindow, minimised.Get(), TargetProblem::minimised);
    ExpectNotCaptured(grabber, WholeWindow, hidden.Get(), TargetProblem::hidden);
    ExpectNotCaptured(grabber, WholeWindow, empty.Get(), TargetProblem::noSize);
    // The foreground window's modes, as after a click on its taskbar button.
    if (GetForegroundWindow() != minimised.Get()) SetForegroundWindow(minimised.Get());
    ASSERT_EQ(minimised.Get(), GetForegroundWindow()) << "the minimised window is not the foreground one";
    ExpectNotCaptured(grabber, ActiveWindow, nullptr, TargetProblem::minimised);
    ExpectNotCaptured(grabber, ClientAreaOf, nullptr, TargetProblem::minimised);
}

TEST_F(GrabberTest, AMinimisedMdiChildOrFrameGivesNoCapture) {
    MdiFrame mdi(true);
    ASSERT_NE(mdi.child, nullptr);
    ShowWindow(mdi.child, SW_MINIMIZE);
    PumpMessagesFor(300);
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(mdi.client, WM_MDIGETACTIVE, 0, 0)), mdi.child);
    ExpectNotCaptured(grabber, MdiChild, nullptr, TargetProblem::minimised);
    ExpectNotCaptured(grabber, ClientAreaOf, nullptr, TargetProblem::minimised);

    ShowWindow(mdi.child, SW_RESTORE);
    ShowWindow(mdi.frame.Get(), SW_MINIMIZE);
    PumpMessagesFor(300);
    if (GetForegroundWindow() != mdi.frame.Get()) SetForegroundWindow(mdi.frame.Get());
    ASSERT_EQ(mdi.frame.Get(), GetForegroundWindow());
    ExpectNotCaptured(grabber, MdiChild, nullptr, TargetProblem::minimised);
    ExpectNotCaptured(grabber, ClientAreaOf, nullptr, TargetProblem::minimised);
}

// ---------------------------------------------------------------------------------------
// Action 1: the active MDI child

class MdiChildMargins : public GrabberTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(MdiChildMargins, CapturesTheChildsCorrectedRectangleFromTheDesktop) {
    const MarginCase& c = GetParam();
    MdiFrame mdi(true);
    ASSERT_NE(mdi.child, nullptr);
    ASSERT_EQ(GetForegroundWindow(), mdi.frame.Get());
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(mdi.client, WM_MDIGETACTIVE, 0, 0)), mdi.child);
    grabber.margins = c.margins;

    ASSERT_TRUE(grabber.CaptureMdiChild());

    RECT w = WindowRectOf(mdi.child);
    RECT expected = {w.left + c.dx, w.top + c.dy, w.left + c.dx + (w.right - w.left) + c.dw,
                     w.top + c.dy + (w.bottom - w.top) + c.dh};
    EXPECT_EQ("", CaptureVersusScreen(expected)) << "child " << RectText(w);
}

INSTANTIATE_TEST_SUITE_P(Corrections, MdiChildMargins,
                         ::testing::Values(kMarginCases[0], kMarginCases[1], kMarginCases[4],
                                           kMarginCases[9]),
                         [](const ::testing::TestParamInfo<MarginCase>& info) {
                             return std::string(info.param.name);
                         });

// A maximised child's frame and caption lie outside the MDI client: the capture is what
// the client shows of the child.
TEST_F(GrabberTest, AMaximisedMdiChildIsCapturedAsTheMdiClientShowsIt) {
    MdiFrame mdi(true);
    ASSERT_NE(mdi.child, nullptr);
    SendMessageA(mdi.client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(mdi.child), 0);
    BringToFront(mdi.frame.Get());
    ASSERT_TRUE(IsZoomed(mdi.child));
    const RECT shown = ClientScreenRect(mdi.client);
    const RECT child = WindowRectOf(mdi.child);
    ASSERT_LT(child.top, shown.top);

    ASSERT_TRUE(grabber.CaptureMdiChild());
    EXPECT_EQ("", CaptureVersusScreen(shown)) << "the MDI client's area " << RectText(shown) << ", the child "
                                              << RectText(child);
}

TEST_F(GrabberTest, FindActiveMdiChildNamesTheChildAndItsScreenRectangle) {
    MdiFrame mdi(true);
    ASSERT_NE(mdi.child, nullptr);
    RECT r = {};
    EXPECT_EQ(grabber.FindActiveMdiChild(&r), mdi.child);
    EXPECT_EQ(RectText(WindowRectOf(mdi.child)), RectText(r));

    // The frame given explicitly, while another window has the foreground.
    TestWindow other(CreatePatternWindow(600, 300, 200, 150));
    BringToFront(other.Get());
    RECT again = {};
    EXPECT_EQ(grabber.FindActiveMdiChild(&again, mdi.frame.Get()), mdi.child);
    EXPECT_EQ(grabber.FindActiveMdiChild(&again), nullptr);
}

// Without an active MDI child nothing is captured, the last error reads 0 and the
// capture held from before stays.
void ExpectNoMdiCapture(ScreenGrabber& grabber) {
    ASSERT_TRUE(grabber.CaptureRect(10, 10, 50, 40));
    HDC heldDC = grabber.Dc();
    HBITMAP held = grabber.Bitmap();
    SetLastError(ERROR_INVALID_HANDLE);

    EXPECT_FALSE(grabber.CaptureMdiChild());

    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(grabber.Dc(), heldDC);
    EXPECT_EQ(grabber.Bitmap(), held);
    BITMAP bm = {};
    ASSERT_NE(GetObjectA(held, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 50);
    EXPECT_EQ(bm.bmHeight, 40);
}

TEST_F(GrabberTest, MdiFrameWithoutChildGivesNoCapture) {
    MdiFrame mdi(false);
    ASSERT_EQ(GetForegroundWindow(), mdi.frame.Get());
    ExpectNoMdiCapture(grabber);
}

TEST_F(GrabberTest, WindowWithoutMdiClientGivesNoCapture) {
    TestWindow window(CreatePatternWindow(200, 150, 300, 200));
    BringToFront(window.Get());
    ASSERT_EQ(GetForegroundWindow(), window.Get());
    ExpectNoMdiCapture(grabber);
}

// ---------------------------------------------------------------------------------------
// Action 2: the client area, optionally taking in the menu bar

TEST_F(GrabberTest, ClientAreaOfAnMdiFrameIsTheActiveChilds) {
    MdiFrame mdi(true);
    ASSERT_NE(mdi.child, nullptr);

    ASSERT_TRUE(grabber.CaptureClientArea(false));
    EXPECT_EQ("", CaptureVersusScreen(ClientScreenRect(mdi.child)));

    // A child has no menu bar: with menu detection on, exactly its client area.
    ASSERT_TRUE(grabber.CaptureClientArea(true));
    EXPECT_EQ("", CaptureVersusScreen(ClientScreenRect(mdi.child)));
}

// Where a window's menu bar starts on the screen: below the title bar, or at the
// window's top without one. (Wine's GetMenuBarInfo names a rectangle one row lower than
// the bar it draws.)
int MenuBarTop(HWND window) {
    if ((GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return WindowRectOf(window).top;
    TITLEBARINFO title = {};
    title.cbSize = sizeof title;
    GetTitleBarInfo(window, &title);
    return title.rcTitleBar.bottom;
}

struct ClientCase {
    const char* name;
    bool withMenu;
    DWORD style;
    bool checkMenu;
    // Expected first row: the client area's first, or the menu bar's top.
    enum { FromRow0, FromMenuTop } start;
};

const ClientCase kClientCases[] = {
    {"FramedNoCheck", false, WS_OVERLAPPEDWINDOW, false, ClientCase::FromRow0},
    {"MenuNoCheck", true, WS_OVERLAPPEDWINDOW, false, ClientCase::FromRow0},
    {"MenuCheck", true, WS_OVERLAPPEDWINDOW, true, ClientCase::FromMenuTop},
    // Without a menu bar, no row of the client area is lost.
    {"FramedNoMenuCheck", false, WS_OVERLAPPEDWINDOW, true, ClientCase::FromRow0},
    {"BorderlessCheck", false, WS_POPUP, true, ClientCase::FromRow0},
    {"BorderlessMenuCheck", true, WS_POPUP, true, ClientCase::FromMenuTop},
};

class ClientArea : public GrabberTest, public ::testing::WithParamInterface<ClientCase> {};

TEST_P(ClientArea, CapturesTheExpectedRows) {
    const ClientCase& c = GetParam();
    TestWindow window(CreatePatternWindow(220, 160, 340, 260, c.withMenu, c.style));
    BringToFront(window.Get());
    ASSERT_EQ(GetForegroundWindow(), window.Get());

    ASSERT_TRUE(grabber.CaptureClientArea(c.checkMenu));

    RECT expected = ClientScreenRect(window.Get());
    if (c.start == ClientCase::FromMenuTop) {
        // The whole menu bar, right above the client area.
        const int barTop = MenuBarTop(window.Get());
        ASSERT_LT(barTop + 1, expected.top) << "no menu bar above the client area";
        expected.top = barTop;
    }
    EXPECT_EQ("", CaptureVersusScreen(expected)) << "client " << RectText(ClientScreenRect(window.Get()));
}

INSTANTIATE_TEST_SUITE_P(Windows, ClientArea, ::testing::ValuesIn(kClientCases),
                         [](const ::testing::TestParamInfo<ClientCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------
// Actions 3 and 4: the whole desktop and a fixed rectangle

TEST_F(GrabberTest, CaptureDesktopTakesTheWholeDesktop) {
    TestWindow window(CreatePatternWindow(300, 200, 300, 200));
    BringToFront(window.Get());

    ASSERT_TRUE(grabber.CaptureDesktop());

    RECT desktop = WindowRectOf(GetDesktopWindow());
    EXPECT_EQ(desktop.right - desktop.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktop.bottom - desktop.top, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ("", CaptureVersusScreen(desktop));
}

TEST_F(GrabberTest, CaptureRectTakesTheGivenScreenRectangle) {
    TestWindow window(CreatePatternWindow(300, 200, 300, 200));
    BringToFront(window.Get());
    // Across the window's edge, so that both the window and the desktop are in it.
    RECT r = {250, 180, 250 + 123, 180 + 77};

    ASSERT_TRUE(grabber.CaptureRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    EXPECT_EQ("", CaptureVersusScreen(r));
}

// A capture is copied in strips of rows: every strip from its own rows of the source,
// whether the source is the screen or the window's own DC with an offset, the last one
// shorter.
TEST_F(GrabberTest, ACaptureIsWholeAcrossItsStrips) {
    grabber.stripPixels = 960 * 97;
    TestWindow window(CreatePatternWindow(20, 10, 960, 700));
    BringToFront(window.Get());
    ASSERT_EQ(GetForegroundWindow(), window.Get());
    const RECT w = WindowRectOf(window.Get());

    grabber.margins = {7, -3, 11, -2};
    ASSERT_TRUE(grabber.CaptureActiveWindow());
    EXPECT_EQ("", CaptureVersusScreen({w.left + 11, w.top + 7, w.right - 2, w.bottom - 3})) << "window DC";

    const RECT r = {w.left + 5, w.top + 3, w.left + 5 + 900, w.top + 3 + 690};
    ASSERT_TRUE(grabber.CaptureRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    EXPECT_EQ("", CaptureVersusScreen(r)) << "screen";
}

// ---------------------------------------------------------------------------------------
// The cursor

enum class Mode { Rect, ActiveWindow, MdiChild, ClientArea, Desktop };

struct CursorCase {
    const char* name;
    Mode mode;
    bool withMenu;  // a menu bar on the window, and menu detection on for the client area
};

const CursorCase kCursorCases[] = {
    {"Rect", Mode::Rect, false},
    {"CorrectedWindow", Mode::ActiveWindow, false},
    {"CorrectedMdiChild", Mode::MdiChild, false},
    {"ClientArea", Mode::ClientArea, false},
    {"ClientAreaWithMenu", Mode::ClientArea, true},
    {"Desktop", Mode::Desktop, false},
};

class CursorIn : public GrabberTest, public ::testing::WithParamInterface<CursorCase> {};

// Runs one capture mode and gives the screen rectangle that it takes.
RECT CaptureIn(ScreenGrabber& grabber, Mode mode, HWND window, HWND mdiChild, bool checkMenu) {
    RECT r = {};
    switch (mode) {
    case Mode::Rect:
        r = {150, 130, 150 + 260, 130 + 190};
        grabber.CaptureRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        break;
    case Mode::ActiveWindow:
        grabber.margins = {7, -3, 11, -2};
        grabber.CaptureActiveWindow();
        r = WindowRectOf(window);
        r = {r.left + 11, r.top + 7, r.right - 2, r.bottom - 3};
        break;
    case Mode::MdiChild:
        grabber.margins = {5, -6, 9, -4};
        grabber.CaptureMdiChild();
        r = WindowRectOf(mdiChild);
        r = {r.left + 9, r.top + 5, r.right - 4, r.bottom - 6};
        break;
    case Mode::ClientArea: {
        grabber.CaptureClientArea(checkMenu);
        r = ClientScreenRect(window);
        if (checkMenu) r.top = MenuBarTop(window);
        break;
    }
    case Mode::Desktop:
        grabber.CaptureDesktop();
        r = WindowRectOf(GetDesktopWindow());
        break;
    }
    return r;
}

TEST_P(CursorIn, ArrowHotspotSitsOnThePointer) {
    const CursorCase& c = GetParam();
    TestWindow window;
    std::unique_ptr<MdiFrame> mdi;
    HWND cellOwner = nullptr;
    if (c.mode == Mode::MdiChild) {
        mdi.reset(new MdiFrame(true));
        ASSERT_NE(mdi->child, nullptr);
        cellOwner = mdi->child;
    } else {
        window.Reset(CreatePatternWindow(140, 110, 420, 330, c.withMenu));
        BringToFront(window.Get());
        cellOwner = window.Get();
    }

    // The pointer inside one cell of uniform colour, well inside every rectangle taken.
    RECT cells = ClientScreenRect(cellOwner);
    POINT hot = {cells.left + 2 * kCell + 9, cells.top + 1 * kCell + 7};
    ASSERT_TRUE(MovePointerTo(hot)) << "cannot move the pointer to " << hot.x << "," << hot.y;

    grabber.withCursor = true;
    RECT r = CaptureIn(grabber, c.mode, window.Get(), mdi ? mdi->child : nullptr, c.withMenu);
    Pixels captured = BitmapPixels(grabber.Bitmap());
    Pixels plain = ScreenOf(r);
    Pixels expected = ScreenWithArrow(r, hot);

    EXPECT_EQ("", ComparePixels(expected, captured)) << "rectangle " << RectText(r);
    // Independently of how the arrow is drawn: its tip covers the pointer's pixel, and
    // nothing is drawn left of it or above it.
    const int hx = hot.x - r.left;
    const int hy = hot.y - r.top;
    ASSERT_EQ(captured.width, plain.width);
    ASSERT_EQ(captured.height, plain.height);
    EXPECT_NE(captured.At(hx, hy), plain.At(hx, hy));
    EXPECT_EQ(captured.At(hx - 1, hy), plain.At(hx - 1, hy));
    EXPECT_EQ(captured.At(hx, hy - 1), plain.At(hx, hy - 1));
    EXPECT_EQ(captured.At(hx - 3, hy - 3), plain.At(hx - 3, hy - 3));
}

INSTANTIATE_TEST_SUITE_P(Modes, CursorIn, ::testing::ValuesIn(kCursorCases),
                         [](const ::testing::TestParamInfo<CursorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GrabberTest, PointerOutsideTheRectangleLeavesNoMark) {
    TestWindow window(CreatePatternWindow(200, 150, 360, 280));
    BringToFront(window.Get());
    RECT w = WindowRectOf(window.Get());
    grabber.withCursor = true;

    // Just right of and just below the rectangle (the arrow reaches right and down from
    // its tip, so none of it falls inside), and well above and left of it.
    const POINT outside[] = {
        {w.right, w.top + 40}, {w.left + 40, w.bottom}, {w.left - 40, w.top - 40}};
    for (POINT p : outside) {
        ASSERT_TRUE(MovePointerTo(p)) << "cannot move the pointer to " << p.x << "," << p.y;
        ASSERT_TRUE(grabber.CaptureActiveWindow());
        EXPECT_EQ("", CaptureVersusScreen(w)) << "pointer at " << p.x << "," << p.y;
        ASSERT_TRUE(grabber.CaptureRect(w.left, w.top, w.right - w.left, w.bottom - w.top));
        EXPECT_EQ("", CaptureVersusScreen(w)) << "pointer at " << p.x << "," << p.y;
    }
}

// ---------------------------------------------------------------------------------------
// The capture buffer

TEST_F(GrabberTest, SecondCaptureReplacesTheFirst) {
    ASSERT_TRUE(grabber.CaptureRect(0, 0, 64, 48));
    HDC firstDC = grabber.Dc();
    HBITMAP first = grabber.Bitmap();
    ASSERT_NE(firstDC, nullptr);
    ASSERT_NE(first, nullptr);

    ASSERT_TRUE(grabber.CaptureRect(100, 100, 30, 20));

    BITMAP bm = {};
    EXPECT_EQ(GetObjectA(first, sizeof bm, &bm), 0) << "first bitmap still exists";
    EXPECT_EQ(GetObjectType(firstDC), 0u) << "first memory DC still exists";
    ASSERT_NE(grabber.Bitmap(), nullptr);
    ASSERT_NE(GetObjectA(grabber.Bitmap(), sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 30);
    EXPECT_EQ(bm.bmHeight, 20);
    EXPECT_EQ("", CaptureVersusScreen({100, 100, 130, 120}));
}

// A bitmap selected into a DC of the test's for one scope: the grabber's copies cannot
// reach it meanwhile.
class HeldElsewhere {
public:
    explicit HeldElsewhere(HBITMAP bitmap) : other(MakeMemoryDC(nullptr)), selected(other.Get(), bitmap) {}
    bool Holds() const { return selected.Done(); }

private:
    MemoryDC other;
    SelectedObject selected;
};

// Where each capture mode of the case table below takes its picture on the screen.
enum class Taken { givenRect, window, windowAndFourAbove, client, clientAndMenuBar, mdiChildShown, desktop };

const RECT kGivenRect = {40, 50, 104, 98};

RECT TakenRect(Taken taken, HWND window, const MdiFrame* mdi) {
    RECT r = {};
    switch (taken) {
    case Taken::givenRect: return kGivenRect;
    case Taken::window: return WindowRectOf(window);
    case Taken::windowAndFourAbove:
        r = WindowRectOf(window);
        r.top -= 4;
        return r;
    case Taken::client: return ClientScreenRect(window);
    case Taken::clientAndMenuBar:
        r = ClientScreenRect(window);
        r.top = MenuBarTop(window);
        return r;
    case Taken::mdiChildShown: {
        const RECT child = WindowRectOf(mdi->child);
        const RECT shown = ClientScreenRect(mdi->client);
        IntersectRect(&r, &child, &shown);
        return r;
    }
    case Taken::desktop: return WindowRectOf(GetDesktopWindow());
    }
    return r;
}

// A copy that cannot reach the bitmap (here another DC holds the kept one) is a failed
// capture, not the old pixels counted as a new picture: every capture mode returns false,
// holds nothing and keeps the reason, whether it copies from the screen or through a
// window's own DC. The next capture of that size works again once the bitmap is free.
TEST_F(GrabberTest, ACopyThatCannotReachTheBitmapFailsTheCapture) {
    const struct {
        const char* name;
        bool mdi;  // the foreground window: an MDI frame with an active child, or a window with a menu bar
        bool (*capture)(ScreenGrabber&, HWND);
        Taken taken;
    } cases[] = {
        {"a rectangle, from the screen", false,
         [](ScreenGrabber& g, HWND) { return g.CaptureRect(kGivenRect.left, kGivenRect.top, 64, 48); },
         Taken::givenRect},
        {"the whole window, from the screen", false, WholeWindow, Taken::window},
        {"the corrected window, through its DC", false, ActiveWindow, Taken::window},
        {"the corrected window reaching above it, from the screen", false,
         [](ScreenGrabber& g, HWND) {
             g.margins = CaptureMargins{-4, 0, 0, 0};
             return g.CaptureActiveWindow();
         },
         Taken::windowAndFourAbove},
        {"the client area, through its DC", false, [](ScreenGrabber& g, HWND) { return g.CaptureClientArea(false); },
         Taken::client},
        {"the client area and the menu bar, through the window's DC", false, ClientAreaOf, Taken::clientAndMenuBar},
        {"the active MDI child, from the screen", true, MdiChild, Taken::mdiChildShown},
        {"every monitor, from the screen", false, [](ScreenGrabber& g, HWND) { return g.CaptureDesktop(); },
         Taken::desktop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grabber.margins = CaptureMargins{};
        TestWindow window;
        std::unique_ptr<MdiFrame> mdi;
        if (c.mdi) {
            mdi.reset(new MdiFrame(true));
            ASSERT_NE(mdi->child, nullptr);
        } else {
            window.Reset(CreatePatternWindow(200, 150, 360, 280, true));
            BringToFront(window.Get());
        }
        HWND target = c.mdi ? mdi->frame.Get() : window.Get();
        ASSERT_EQ(target, GetForegroundWindow());
        ASSERT_TRUE(c.capture(grabber, target));
        const HBITMAP kept = grabber.Bitmap();
        grabber.Recycle();
        {
            const HeldElsewhere elsewhere(kept);
            ASSERT_TRUE(elsewhere.Holds());
            EXPECT_FALSE(c.capture(grabber, target));
            EXPECT_NE(grabber.error, 0u);
            EXPECT_EQ(grabber.Bitmap(), nullptr);
            EXPECT_EQ(grabber.Dc(), nullptr);
        }
        ASSERT_TRUE(c.capture(grabber, target));
        EXPECT_EQ(grabber.error, 0u);
        const RECT taken = TakenRect(c.taken, window.Get(), mdi.get());
        EXPECT_EQ("", CaptureVersusScreen(taken)) << RectText(taken);
        grabber.Free();
    }
}

// A memory DC that holds a bitmap of the screen's format painted in one colour.
class PaintedDC {
public:
    PaintedDC(int width, int height, COLORREF colour)
        : screen(TakeDC(nullptr)), memory(screen.Get(), width, height), selected(memory.Dc(), memory.Bitmap()) {
        const GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
        const RECT all = {0, 0, width, height};
        FillRect(memory.Dc(), &all, brush.Get());
    }
    HDC Get() const { return memory.Dc(); }

private:
    WindowDC screen;
    MemoryBitmap memory;
    SelectedObject selected;
};

// A source that gives nothing over part of the rectangle (a window's DC beyond the
// window, a memory DC beyond its bitmap) leaves that part black in the bitmap kept from
// the capture before, as in a new bitmap: never the pixels of that capture.
TEST_F(GrabberTest, WhatTheSourceGivesNothingOfIsBlackInAKeptBitmapToo) {
    TestWindow window(CreatePatternWindow(200, 150, 300, 220));
    BringToFront(window.Get());
    const RECT w = WindowRectOf(window.Get());
    // 40 pixels beyond the window on every side, on the screen.
    const int width = w.right - w.left + 80;
    const int height = w.bottom - w.top + 80;
    const WindowDC windowDC = TakeWindowDC(window.Get());
    const PaintedDC small(width / 2, height / 2, RGB(40, 160, 90));
    const struct {
        const char* name;
        HDC source;
        int x, y;
    } cases[] = {
        {"a window's DC, beyond the window", windowDC.Get(), -40, -40},
        {"a memory DC, beyond its bitmap", small.Get(), 0, 0},
    };
    // The capture before fills every pixel, and with no colour of the sources.
    const PaintedDC before(width, height, RGB(250, 20, 200));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenGrabber fresh;
        fresh.withCursor = false;
        ASSERT_TRUE(fresh.Grab(c.x, c.y, width, height, c.source));
        const Pixels expected = BitmapPixels(fresh.Bitmap());
        fresh.Free();

        ASSERT_TRUE(grabber.Grab(0, 0, width, height, before.Get()));
        grabber.Recycle();
        ASSERT_TRUE(grabber.Grab(c.x, c.y, width, height, c.source));
        EXPECT_EQ("", ComparePixels(expected, BitmapPixels(grabber.Bitmap())));
        grabber.Free();
    }
}

// A recycled capture leaves its bitmap for the next capture of the same size, which
// must show what a new bitmap shows: the screen, and beyond the screen's edge what a new
// bitmap gets there, not the pixels of the capture before.
TEST_F(GrabberTest, ACaptureAfterARecycledOneIsWhatANewBitmapGives) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    // A pattern (never black) up to the screen's right edge and past it.
    TestWindow window(CreatePatternWindow(screenWidth - 200, 200, 300, 200));
    BringToFront(window.Get());
    const RECT onScreen = {screenWidth - 160, 240, screenWidth - 80, 300};
    const RECT pastEdge = {screenWidth - 40, 240, screenWidth + 40, 300};

    ScreenGrabber fresh;
    fresh.withCursor = false;
    ASSERT_TRUE(fresh.CaptureRect(pastEdge.left, pastEdge.top, 80, 60));
    const Pixels expected = BitmapPixels(fresh.Bitmap());
    fresh.Free();

    ASSERT_TRUE(grabber.CaptureRect(onScreen.left, onScreen.top, 80, 60));
    EXPECT_EQ("", CaptureVersusScreen(onScreen));
    grabber.Recycle();
    EXPECT_EQ(grabber.Dc(), nullptr);
    EXPECT_EQ(grabber.Bitmap(), nullptr);
    ASSERT_TRUE(grabber.CaptureRect(pastEdge.left, pastEdge.top, 80, 60));
    EXPECT_EQ("", ComparePixels(expected, BitmapPixels(grabber.Bitmap()))) << "past the right edge";
    grabber.Recycle();
    ASSERT_TRUE(grabber.CaptureRect(onScreen.left, onScreen.top, 80, 60));
    EXPECT_EQ("", CaptureVersusScreen(onScreen));
    grabber.Recycle();

    // The whole desktop twice, the window moved in between.
    RECT desktop = WindowRectOf(GetDesktopWindow());
    ASSERT_TRUE(grabber.CaptureDesktop());
    EXPECT_EQ("", CaptureVersusScreen(desktop));
    grabber.Recycle();
    SetWindowPos(window.Get(), nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpMessagesFor(300);
    ASSERT_TRUE(grabber.CaptureDesktop());
    EXPECT_EQ("", CaptureVersusScreen(desktop)) << "after the window moved";
}

// What no monitor shows is black, whatever the source: a window reaching past the
// screen's right edge, taken through its own DC (which may still hold its pixels there)
// and from the screen, also into a kept bitmap, and after the kept bitmap was let go.
TEST_F(GrabberTest, WhatNoMonitorShowsIsBlack) {
    const int screenWidth = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    TestWindow window(CreatePatternWindow(screenWidth - 200, 200, 300, 200));
    BringToFront(window.Get());
    // Until the X server shows it, the screen has the desktop there.
    PumpMessagesFor(500);
    const RECT w = WindowRectOf(window.Get());
    const int shown = screenWidth - w.left;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, w.right - w.left);
    for (int round = 0; round < 3; ++round) {
        if (round == 2) grabber.ReleaseSpare();
        for (bool ownDC : {false, true}) {
            ASSERT_TRUE(ownDC ? grabber.CaptureWindow(window.Get())
                              : grabber.CaptureRect(w.left, w.top, w.right - w.left, w.bottom - w.top));
            const Pixels captured = BitmapPixels(grabber.Bitmap());
            const Pixels screen = ScreenOf(RECT{w.left, w.top, screenWidth, w.bottom});
            long wrong = 0;
            for (int y = 0; y < captured.height; ++y)
                for (int x = 0; x < captured.width; ++x)
                    wrong += captured.At(x, y) != (x < shown ? screen.At(x, y) : 0u);
            EXPECT_EQ(0, wrong) << (ownDC ? "the window's DC" : "the screen") << ", round " << round;
            grabber.Recycle();
        }
    }
}

// The idle release deletes only the bitmap kept for the next capture: a capture held
// (the where-to-save menu's) stays whole, and the next capture makes a bitmap anew.
TEST_F(GrabberTest, ReleasingTheSpareKeepsTheHeldCapture) {
    const RECT r = {60, 80, 160, 140};
    ASSERT_TRUE(grabber.CaptureRect(r.left, r.top, 100, 60));
    const Pixels held = BitmapPixels(grabber.Bitmap());
    grabber.ReleaseSpare();
    ASSERT_NE(grabber.Bitmap(), nullptr);
    EXPECT_EQ("", ComparePixels(held, BitmapPixels(grabber.Bitmap())));
    grabber.Recycle();
    grabber.ReleaseSpare();
    grabber.ReleaseSpare();
    ASSERT_TRUE(grabber.CaptureRect(r.left, r.top, 100, 60));
    EXPECT_EQ("", CaptureVersusScreen(r));
}

TEST_F(GrabberTest, BitmapIsNotSelectedBetweenCaptures) {
    ASSERT_TRUE(grabber.CaptureRect(10, 20, 40, 30));
    ASSERT_NE(grabber.Dc(), nullptr);
    EXPECT_NE(GetCurrentObject(grabber.Dc(), OBJ_BITMAP), grabber.Bitmap());

    // A bitmap can be selected into one DC at a time: this works only if the grabber's
    // DC has let go of it.
    HDC screen = GetDC(nullptr);
    HDC other = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(other, grabber.Bitmap());
    EXPECT_NE(old, nullptr);
    if (old) SelectObject(other, old);
    DeleteDC(other);
    ReleaseDC(nullptr, screen);
}

TEST_F(GrabberTest, FreeEmptiesTheGrabberAndDoesNothingWhenEmpty) {
    EXPECT_EQ(grabber.Dc(), nullptr);
    EXPECT_EQ(grabber.Bitmap(), nullptr);
    grabber.Free();
    EXPECT_EQ(grabber.Dc(), nullptr);
    EXPECT_EQ(grabber.Bitmap(), nullptr);

    ASSERT_TRUE(grabber.CaptureRect(0, 0, 16, 16));
    HBITMAP held = grabber.Bitmap();
    HDC heldDC = grabber.Dc();
    grabber.Free();
    EXPECT_EQ(grabber.Dc(), nullptr);
    EXPECT_EQ(grabber.Bitmap(), nullptr);
    BITMAP bm = {};
    EXPECT_EQ(GetObjectA(held, sizeof bm, &bm), 0);
    EXPECT_EQ(GetObjectType(heldDC), 0u);
    grabber.Free();
}

// A grabber that ends takes its capture and the bitmap kept for the next one along.
TEST_F(GrabberTest, AnEndingGrabberDeletesWhatItHolds) {
    struct Case {
        const char* name;
        bool recycled;  // the capture went back as the spare
    };
    const Case cases[] = {{"a capture held", false}, {"the spare kept", true}};
    for (const Case& c : cases) {
        HBITMAP bitmap = nullptr;
        HDC dc = nullptr;
        {
            ScreenGrabber ending;
            ASSERT_TRUE(ending.CaptureRect(0, 0, 16, 16)) << c.name;
            bitmap = ending.Bitmap();
            dc = ending.Dc();
            if (c.recycled) ending.Recycle();
        }
        BITMAP bm = {};
        EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), 0) << c.name;
        EXPECT_EQ(GetObjectType(dc), 0u) << c.name;
    }
}

TEST_F(GrabberTest, NewGrabberIsEmptyWithCursorOnAndZeroCorrections) {
    ScreenGrabber fresh;
    EXPECT_EQ(fresh.Dc(), nullptr);
    EXPECT_EQ(fresh.Bitmap(), nullptr);
    EXPECT_TRUE(fresh.withCursor);
    EXPECT_EQ(fresh.margins.top, 0);
    EXPECT_EQ(fresh.margins.bottom, 0);
    EXPECT_EQ(fresh.margins.left, 0);
    EXPECT_EQ(fresh.margins.right, 0);
}

// ---------------------------------------------------------------------------------------
// No foreground window at all

TEST_F(GrabberTest, WithoutForegroundWindowTheDesktopIsCaptured) {
    {
        TestWindow window(CreatePatternWindow(300, 200, 300, 200));
        BringToFront(window.Get());
    }
    PumpMessagesFor(300);
    if (GetForegroundWindow()) GTEST_SKIP() << "the window manager keeps a foreground window";

    TestWindow idle(CreateWindowExA(WS_EX_NOACTIVATE, kPatternClass, "Idle", WS_POPUP, 100, 100,
                                    200, 150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    ShowWindow(idle.Get(), SW_SHOWNOACTIVATE);
    UpdateWindow(idle.Get());
    PumpMessagesFor(200);
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    RECT desktop = WindowRectOf(GetDesktopWindow());

    ASSERT_TRUE(grabber.CaptureActiveWindow());
    EXPECT_EQ("", CaptureVersusScreen(desktop)) << "corrected window";
    ASSERT_TRUE(grabber.CaptureWindow());
    EXPECT_EQ("", CaptureVersusScreen(desktop)) << "window";
    ASSERT_TRUE(grabber.CaptureClientArea(true));
    EXPECT_EQ("", CaptureVersusScreen(desktop)) << "client area";
    EXPECT_FALSE(grabber.CaptureMdiChild());
}

// A rectangle too large for memory: the grab says so, holds nothing and keeps the
// reason; the next grab that succeeds clears it.
TEST_F(GrabberTest, AGrabThatCannotMakeItsBitmapReportsMemoryAndHoldsNothing) {
    ASSERT_TRUE(grabber.CaptureRect(0, 0, 8, 8));
    EXPECT_FALSE(grabber.CaptureRect(0, 0, 30000, 30000));
    EXPECT_EQ(nullptr, grabber.Bitmap());
    EXPECT_EQ(nullptr, grabber.Dc());
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), grabber.error);
    ASSERT_TRUE(grabber.CaptureRect(0, 0, 8, 8));
    EXPECT_EQ(0u, grabber.error);
    EXPECT_NE(nullptr, grabber.Bitmap());
}

}  // namespace
