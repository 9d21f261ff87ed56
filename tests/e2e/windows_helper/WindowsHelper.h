// What the scenarios and the helper program (gc_windows_helper.exe) agree on: window
// classes, where the windows stand, and the requests the helper takes.
#pragma once
#include <windows.h>

#include <vector>

constexpr char helperPatternClass[] = "GC_HelperPattern";
constexpr char helperButtonHostClass[] = "GC_HelperButtonHost";
constexpr char helperFrameClass[] = "GC_HelperFrame";
constexpr char helperChildClass[] = "GC_HelperChild";
constexpr char helperToolbarClass[] = "GC_HelperToolbar";
constexpr char helperGroupHostClass[] = "GC_HelperGroupHost";
constexpr char helperMenuHostClass[] = "GC_HelperMenuHost";
constexpr char helperBackdropClass[] = "GC_HelperBackdrop";

// Screen rectangles of the top-level windows; the button and the MDI child in
// their parents' client coordinates. Nothing overlaps, and nothing reaches the taskbar.
constexpr RECT helperPatternRect = {40, 40, 360, 260};
constexpr RECT helperButtonHostRect = {420, 40, 720, 260};
constexpr RECT helperButtonAt = {40, 50, 220, 110};
constexpr RECT helperFrameRect = {40, 320, 640, 700};
constexpr RECT helperChildAt = {20, 20, 340, 240};
// The MDI frame's toolbar: a strip of this height along the top of its client area,
// with the MDI client below it.
constexpr int helperToolbarHeight = 28;
// A dialog-like window with a button inside a group box that lies in front of it.
constexpr RECT helperGroupHostRect = {740, 40, 1000, 300};
constexpr RECT helperGroupBoxAt = {10, 10, 230, 200};
constexpr RECT helperGroupButtonAt = {40, 70, 190, 120};
// A window with a menu bar, right of the MDI frame.
constexpr RECT helperMenuHostRect = {680, 320, 1000, 640};

// Posted to any of the helper's windows: paint every window with the next pattern.
constexpr UINT helperRepaint = WM_APP + 1;
// Posted to any of the helper's windows: the thread sleeps wParam milliseconds.
constexpr UINT helperHang = WM_APP + 2;
// Posted or sent to any of the helper's windows: a backdrop over the whole virtual
// screen, behind every other window (a wallpaper of the test's choosing), painted with
// the colour wParam (a COLORREF) when lParam is helperBackdropSolid, with a pattern that
// differs from pixel to pixel when helperBackdropBusy, taken away when 0.
constexpr UINT helperBackdrop = WM_APP + 3;
constexpr LPARAM helperBackdropSolid = 1;
constexpr LPARAM helperBackdropBusy = 2;
