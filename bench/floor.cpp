// The floor of the benchmark: what every capture costs before any encoding. On Shift+F5
// it copies the desktop as the program does (the grabber's strips into the bitmap it
// keeps), fetches the pixels for the encoders into a kept block, and writes one byte into
// the next picture's name, so that the benchmark times it as it times the program.
//
//     bench_floor.exe FOLDER
#include "capture/ScreenGrabber.h"
#include "output/BitmapPixels.h"
#include "output/EncodedBytes.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Floor {
    ScreenGrabber grabber;
    KeptBlock block;
    std::string folder;
    int taken = 0;

    void Capture() {
        grabber.withCursor = false;
        if (!grabber.CaptureDesktop()) return;
        BitmapPixels pixels(std::malloc, &block);
        const bool fetched = pixels.Fetch(grabber.Bitmap());
        grabber.Recycle();
        char name[32];
        std::snprintf(name, sizeof name, "\\img%03d.PNG", taken++);
        HANDLE f = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return;
        const char byte = fetched ? 'P' : '?';
        DWORD written = 0;
        WriteFile(f, &byte, 1, &written, nullptr);
        CloseHandle(f);
    }
};

Floor* floorState = nullptr;

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_HOTKEY) {
        floorState->Capture();
        return 0;
    }
    if (message == WM_COMMAND || message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Floor floor;
    floor.folder = argv[1];
    floorState = &floor;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FloorProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GC_BenchFloor";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window || !RegisterHotKey(window, 1, MOD_SHIFT, VK_F5)) return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
