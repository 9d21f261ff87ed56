// The window picker: a tracking thread frames the window under the pointer, with a ring
// of two tones just outside it, until the picker is stopped.
#pragma once
#include <windows.h>

#include <atomic>

#include "platform/Owned.h"

class WindowPicker {
public:
    WindowPicker();
    // A picker still tracking is stopped: the thread ends and takes its frames along.
    ~WindowPicker() { Stop(); }
    WindowPicker(const WindowPicker&) = delete;
    WindowPicker& operator=(const WindowPicker&) = delete;

    // Starts the tracking thread. False, with the last error set and the picker left
    // stopped, when the thread cannot be started.
    bool Start();
    // Ends the tracking: waits for the thread to end, which takes its frames off the
    // screen. Returns the window framed last (null when none was).
    HWND Stop();
    bool IsActive() const { return pickerActive.load(); }

    // Read by the tracking thread once per pass; written by the main thread only.
    std::atomic<bool> pickerActive;
    // Written by the tracking thread; read by the main thread once it has ended.
    RECT pickerFrameRect;
    HWND pickedWindow;
    // The ring's width in pixels; the tracking thread's alone.
    int frameWidth;

    // The frames are four strips, one along each edge, so that they never cover what
    // they frame.
    static constexpr int stripCount = 4;

private:
    static DWORD WINAPI PickerThreadProc(LPVOID picker);
    static LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
    void Track();
    void ShowFrames(POINT pointer);

    KernelHandle thread;
    // The tracking thread's windows: the hidden owner that keeps the strips off the
    // taskbar, and the strips.
    HWND owner;
    HWND strips[stripCount];
};

// The window the user sees under the point: the top-level window in front there, then
// its innermost visible child there (a group box only when nothing else lies under the
// point, as RealChildWindowFromPoint sees it); the desktop when no window is there.
// `skipped` windows (the picker's own frames) are looked through.
HWND WindowUnderPoint(POINT p, const HWND* skipped, int skippedCount);
