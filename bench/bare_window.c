/* The smallest program of the kind Glintcatcher is: one hidden window of its own class and
   a message loop, and nothing else. The benchmark sets the private memory of Glintcatcher
   beside this program's under the same Wine. Ends on WM_CLOSE. */
#include <windows.h>

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WNDCLASSA wc = {0};
    MSG message;
    (void)previous;
    (void)commandLine;
    (void)show;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "GC_BareWindow";
    if (!RegisterClassA(&wc)) return 1;
    if (!CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, NULL, NULL,
                         instance, NULL)) {
        return 1;
    }
    while (GetMessageA(&message, NULL, 0, 0)) DispatchMessageA(&message);
    return 0;
}
