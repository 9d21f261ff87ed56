// Another program's windows for the end-to-end scenarios: a plain top-level window, a
// window with a button, an MDI frame with a toolbar and one child, and a window with a
// menu bar, each
// painted with a pattern of its own so that a wrong rectangle or a black copy shows.
// Posted messages change the patterns (helperRepaint) or hang the program's thread
// (helperHang).
#include "windows_helper/WindowsHelper.h"

namespace {

int patternShift = 0;

// A pattern that differs from pixel to pixel, different for each window and each shift.
void PaintPattern(HWND window, int seed) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT r;
    GetClientRect(window, &r);
    const int w = r.right, h = r.bottom;
    if (w > 0 && h > 0) {
        std::vector<DWORD> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = DWORD(((x * 3 + seed * 40 + patternShift * 90) & 0xFF) << 16 |
                                                  ((y * 5 + x + seed * 70) & 0xFF) << 8 |
                                                  (((x ^ y) + patternShift * 128) & 0xFF));
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
    }
    EndPaint(window, &paint);
}

void RepaintAll() {
    ++patternShift;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return TRUE;
    }, 0);
}

HWND backdrop = nullptr;
COLORREF backdropColour = RGB(0, 0, 0);
bool backdropBusy = false;

void ShowBackdrop(WPARAM colour, LPARAM kind) {
    if (kind == 0) {
        if (backdrop) ShowWindow(backdrop, SW_HIDE);
        return;
    }
    backdropColour = COLORREF(colour);
    backdropBusy = kind == helperBackdropBusy;
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (!backdrop)
        backdrop = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, helperBackdropClass, "", WS_POPUP, x, y, w, h,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowPos(backdrop, HWND_BOTTOM, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Shown, it comes to the front under Wine whatever place it was given: the other
    // windows are put in front of it again, in the order they stood.
    std::vector<HWND> others;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != backdrop && IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
            others.push_back(w);
    for (auto w = others.rbegin(); w != others.rend(); ++w)
        SetWindowPos(*w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(backdrop, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

bool HandleRequest(UINT message, WPARAM wParam, LPARAM lParam = 0) {
    if (message == helperBackdrop) {
        ShowBackdrop(wParam, lParam);
        return true;
    }
    if (message == helperRepaint) {
        RepaintAll();
        return true;
    }
    if (message == helperHang) {
        Sleep(DWORD(wParam));
        return true;
    }
    return false;
}

LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HandleRequest(message, wParam, lParam)) return 0;
    switch (message) {
    case WM_PAINT: PaintPattern(window, int(GetWindowLongPtrA(window, GWLP_USERDATA))); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The backdrop: one colour or the busy pattern, never activated.
LRESULT CALLBACK BackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        if (backdropBusy) {
            PaintPattern(window, 6);
        } else {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HBRUSH brush = CreateSolidBrush(backdropColour);
            FillRect(dc, &paint.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
        }
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

HMENU MenuBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "Выход");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "Файл");
    AppendMenuA(bar, MF_STRING, 2, "Правка");
    AppendMenuA(bar, MF_STRING, 3, "Вид");
    return bar;
}

HWND mdiClient = nullptr;
HWND toolbar = nullptr;

// The toolbar along the top, the MDI client in the rest (DefFrameProc would give the
// MDI client the whole client area).
void LayOutFrame(HWND frame) {
    RECT client;
    GetClientRect(frame, &client);
    MoveWindow(toolbar, 0, 0, client.right, helperToolbarHeight, TRUE);
    MoveWindow(mdiClient, 0, helperToolbarHeight, client.right, client.bottom - helperToolbarHeight, TRUE);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HandleRequest(message, wParam, lParam)) return 0;
    if (message == WM_CREATE) {
        toolbar = CreateWindowExA(0, helperToolbarClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(toolbar, GWLP_USERDATA, 5);
        CLIENTCREATESTRUCT ccs = {nullptr, 50000};
        mdiClient = CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                    window, nullptr, GetModuleHandleA(nullptr), &ccs);
        return 0;
    }
    if (message == WM_SIZE) {
        LayOutFrame(window);
        return 0;
    }
    return DefFrameProcA(window, mdiClient, message, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintPattern(window, 3);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefMDIChildProcA(window, message, wParam, lParam);
}

void RegisterWindowClass(const char* name, WNDPROC proc) {
    WNDCLASSA c = {};
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = name;
    RegisterClassA(&c);
}

HWND Create(const char* className, const char* title, const RECT& at, int seed, HMENU menu = nullptr) {
    HWND w = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, at.left, at.top,
                             at.right - at.left, at.bottom - at.top, nullptr, menu, GetModuleHandleA(nullptr),
                             nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, seed);
    return w;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RegisterWindowClass(helperPatternClass, PatternProc);
    RegisterWindowClass(helperButtonHostClass, PatternProc);
    RegisterWindowClass(helperFrameClass, FrameProc);
    RegisterWindowClass(helperChildClass, ChildProc);
    RegisterWindowClass(helperToolbarClass, PatternProc);
    RegisterWindowClass(helperGroupHostClass, PatternProc);
    RegisterWindowClass(helperMenuHostClass, PatternProc);
    RegisterWindowClass(helperBackdropClass, BackdropProc);

    Create(helperPatternClass, "Pattern", helperPatternRect, 1);
    HWND host = Create(helperButtonHostClass, "Button", helperButtonHostRect, 2);
    CreateWindowExA(0, "Button", "Нажми", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, helperButtonAt.left,
                    helperButtonAt.top, helperButtonAt.right - helperButtonAt.left,
                    helperButtonAt.bottom - helperButtonAt.top, host, nullptr, instance, nullptr);
    HWND groupHost = Create(helperGroupHostClass, "Group", helperGroupHostRect, 3);
    HWND group = CreateWindowExA(0, "Button", "Группа", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, helperGroupBoxAt.left,
                                 helperGroupBoxAt.top, helperGroupBoxAt.right - helperGroupBoxAt.left,
                                 helperGroupBoxAt.bottom - helperGroupBoxAt.top, groupHost, nullptr, instance, nullptr);
    CreateWindowExA(0, "Button", "Внутри", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, helperGroupButtonAt.left,
                    helperGroupButtonAt.top, helperGroupButtonAt.right - helperGroupButtonAt.left,
                    helperGroupButtonAt.bottom - helperGroupButtonAt.top, groupHost, nullptr, instance, nullptr);
    SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Create(helperMenuHostClass, "Menu", helperMenuHostRect, 4, MenuBar());
    HWND frame = Create(helperFrameClass, "MDI", helperFrameRect, 0);
    LayOutFrame(frame);
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = helperChildClass;
    mcs.szTitle = "Child";
    mcs.hOwner = instance;
    mcs.x = helperChildAt.left;
    mcs.y = helperChildAt.top;
    mcs.cx = helperChildAt.right - helperChildAt.left;
    mcs.cy = helperChildAt.bottom - helperChildAt.top;
    SendMessageA(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs));

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Thread messages carry the requests too.
        if (!msg.hwnd && HandleRequest(msg.message, msg.wParam, msg.lParam)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
