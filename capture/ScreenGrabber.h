// The program's single capture buffer and the capture modes that fill it.
#pragma once
#include <windows.h>

// Per-edge corrections of the corrected window and MDI-child captures. Each value moves
// its edge that many pixels towards increasing coordinates.
struct CaptureMargins {
    int top;
    int bottom;
    int left;
    int right;
};

class ScreenGrabber {
public:
    ScreenGrabber();
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Copies a rectangle of the source DC (none: the desktop window's DC) into a memory
    // bitmap (black where the source gives nothing), drawing the arrow cursor in when
    // withCursor is set. False, the grabber empty and the reason in `error`, when the
    // bitmap could not be made.
    bool Grab(int x, int y, int width, int height, HDC source = nullptr);
    // Deletes the capture, and the bitmap kept for the next one.
    void Free();
    // Done with the capture: the grabber is empty, as after Free, but keeps the bitmap
    // for the next capture of the same size.
    void Recycle();
    // Deletes the bitmap kept for the next capture; a capture held stays.
    void ReleaseSpare() { DeleteSpare(); }
    void DrawCursor(int x, int y);
    HWND FindActiveMdiChild(RECT* rect, HWND frame = nullptr);

    bool CaptureWindow(HWND window = nullptr);
    bool CaptureActiveWindow();
    bool CaptureMdiChild();
    bool CaptureClientArea(bool checkMenu);
    bool CaptureDesktop();
    bool CaptureRect(int x, int y, int width, int height);

    // Between captures the bitmap is not selected into memoryDC.
    HDC memoryDC;
    HBITMAP bitmap;
    bool withCursor;
    CaptureMargins* margins;  // owned, lives as long as the grabber
    DWORD error;              // why the last Grab failed; 0 after a success
    int stripPixels;          // at most this many pixels a copy; a capture takes strips of rows

private:
    // The bitmap and DC of the capture last recycled, kept for the next capture of the
    // same size: a new bitmap's pages are faulted in by the copy itself, some 4 ms for a
    // 1920x1080 screen under Wine. Costs one bitmap (8 MB at 1920x1080) while idle.
    HDC spareDC;
    HBITMAP spare;
    int spareWidth;
    int spareHeight;
    int heldWidth;
    int heldHeight;
    void DeleteSpare();
};
