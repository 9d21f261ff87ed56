// The program's single capture buffer and the capture modes that fill it.
#pragma once
#include <windows.h>

#include "platform/KeptThread.h"
#include "platform/MemoryBitmap.h"

// Per-edge corrections of the corrected window and MDI-child captures. Each value moves
// its edge that many pixels towards increasing coordinates.
struct CaptureMargins {
    int top;
    int bottom;
    int left;
    int right;
};

// Why a capture mode copied nothing from the window it found: it is not on the screen.
enum class TargetProblem { none, minimised, hidden, noSize };

class ScreenGrabber {
public:
    ScreenGrabber();
    // The capture held and the bitmap kept for the next one go with the grabber.
    ~ScreenGrabber() = default;
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Copies a rectangle of the source DC (none: the screen) into a memory bitmap (black
    // where the source gives nothing and where no monitor shows), drawing the arrow
    // cursor in when withCursor is set. True exactly when a capture is held; false, the
    // grabber empty and the reason in `error`, when the bitmap could not be made or the
    // screen could not be copied into it.
    bool Grab(int x, int y, int width, int height, HDC source = nullptr);
    // Deletes the capture, and the bitmap kept for the next one.
    void Free();
    // Done with the capture: the grabber is empty, as after Free, but keeps the bitmap
    // for the next capture of the same size.
    void Recycle();
    // Deletes the bitmap kept for the next capture (idle, or the screens changed: the
    // next capture starts from nothing of the old layout) and gives back the copying
    // thread's stack pages; a capture held stays.
    void ReleaseSpare() {
        DeleteSpare();
        copier.Park();
    }
    void DrawCursor(int x, int y);
    HWND FindActiveMdiChild(RECT* rect, HWND frame = nullptr);

    // Every capture mode returns whether it made a capture: true, and Bitmap() holds it;
    // false when its Grab failed (the grabber empty, the reason in `error`) or when it
    // copied nothing. The window and client-area modes copy nothing, holding what they
    // held before and with the reason in targetProblem, when their window is minimised
    // (or inside a minimised window), hidden or of no size.
    // The whole window: what the screen shows, and where other windows cover it (or the
    // screen ends), the window's own drawing of its client area when it gives one.
    bool CaptureWindow(HWND window = nullptr);
    bool CaptureActiveWindow();
    // The active child as its MDI client shows it (a maximised child without its
    // hidden frame), with the corrections. Without an active child, false with
    // targetProblem none and the last error 0.
    bool CaptureMdiChild();
    bool CaptureClientArea(bool checkMenu);
    bool CaptureDesktop();
    bool CaptureRect(int x, int y, int width, int height);

    // The capture held (null when none). Between captures the bitmap is not selected
    // into the memory DC.
    HDC Dc() const { return held.Dc(); }
    HBITMAP Bitmap() const { return held.Bitmap(); }

    bool withCursor;
    CaptureMargins margins;
    DWORD error;              // why the last Grab failed; 0 after a success
    TargetProblem targetProblem;  // why the last window mode found nothing to copy
    int stripPixels;          // at most this many pixels a copy; a capture takes strips of rows

private:
    // The bitmap and DC of the capture last recycled, kept for the next capture of the
    // same size: a new bitmap's pages are faulted in by the copy itself, some 4 ms for a
    // 1920x1080 screen under Wine. Costs one bitmap (8 MB at 1920x1080) while idle.
    MemoryBitmap spare;
    int spareWidth;
    int spareHeight;
    MemoryBitmap held;
    int heldWidth;
    int heldHeight;
    // Copies from the screen run here. Under Wine the copy of a 1920x1080 screen took
    // 17.8 ms on the thread that owns the program's windows, 6.5 ms on a thread of its
    // own; on Windows the hand-over costs next to nothing.
    KeptThread copier;
    void DeleteSpare();
    // The copy from the screen on the copying thread; the error code when none was made.
    DWORD CopyScreen(int x, int y, int width, int height);
};
