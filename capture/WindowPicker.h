// The window picker: a tracking thread frames the window under the pointer with three
// focus rectangles drawn on the screen until the picker is stopped.
#pragma once
#include <windows.h>

#include <atomic>

class WindowPicker {
public:
    WindowPicker();

    // Starts the tracking thread. False, with the last error set and the picker left
    // stopped, when the thread cannot be started.
    bool Start();
    // Ends the tracking: waits for the thread to end, then removes the frames. Returns
    // the window framed last (null when none was).
    HWND Stop();
    bool IsActive() const { return pickerActive.load(); }

    // The three frames around rect, grown by 1, 2 and 3 pixels. They invert pixels:
    // drawing them again removes them.
    static void DrawFrames(HDC dc, const RECT& rect);

    // Read by the tracking thread once per pass; written by the main thread only.
    std::atomic<bool> pickerActive;
    // Written by the tracking thread; read by the main thread once it has ended.
    RECT pickerFrameRect;
    HWND pickedWindow;

private:
    static DWORD WINAPI PickerThreadProc(LPVOID picker);
    void Track();

    HANDLE thread;
    bool framed;  // pickerFrameRect's frames are on the screen
};
