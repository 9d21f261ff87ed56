#include "World.h"

#include "support/ImageMagick.h"

#include <cstdlib>

namespace gcworld {

int WorldDpi() {
    const char* dpi = std::getenv("GC_WORLD_DPI");
    return dpi && *dpi ? std::atoi(dpi) : 96;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

RECT VirtualScreenNow() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

std::vector<RECT> Monitors() {
    std::vector<RECT> found;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT r, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<RECT>*>(list)->push_back(*r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool Shown(const std::vector<RECT>& monitors, POINT p) {
    for (const RECT& m : monitors)
        if (PtInRect(&m, p)) return true;
    return false;
}

std::string CheckWorld() {
    if (GetSystemMetrics(SM_CMONITORS) != 3)
        return "not the world of three monitors: " + std::to_string(GetSystemMetrics(SM_CMONITORS)) + " monitor(s)";
    for (const RECT& m : {leftMonitor, primaryMonitor, rightMonitor}) {
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        const POINT inside = {m.left + 1, m.top + 1};
        if (!GetMonitorInfoA(MonitorFromPoint(inside, MONITOR_DEFAULTTONULL), &info) || !SameRect(info.rcMonitor, m))
            return "no monitor at " + Text(m);
    }
    if (!SameRect(VirtualScreenNow(), virtualScreen)) return "the virtual screen is " + Text(VirtualScreenNow());
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (dpi != WorldDpi()) return "the system DPI is " + std::to_string(dpi) + ", not " + std::to_string(WorldDpi());
    return "";
}

gctest::Pixels ScreenAsShown(const RECT& r) {
    gctest::Pixels p = gctest::ScreenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const std::vector<RECT> monitors = Monitors();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!Shown(monitors, POINT{r.left + x, r.top + y})) p.data[size_t(y) * size_t(p.width) + size_t(x)] = 0;
    return p;
}

bool XRootPicture(const std::string& folder, gctest::Pixels* out) {
    const std::string windowsName = folder + "\\xroot.png";
    char unixName[MAX_PATH * 2] = {};
    // Wine's own call for the Unix name of a Windows path.
    typedef char*(CDECL * UnixFileName)(LPCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto toUnix =
        reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, windowsName.c_str(), -1, wide, MAX_PATH);
    char* name = toUnix ? toUnix(wide) : nullptr;
    if (!name) {
        ADD_FAILURE() << "no Unix name for " << windowsName;
        return false;
    }
    lstrcpynA(unixName, name, sizeof unixName);
    HeapFree(GetProcessHeap(), 0, name);
    if (!gce2e::UnixCommand(std::string("import -window root ") + unixName)) return false;
    if (!gce2e::WaitForFile(windowsName) || !gctest::DecodeWithImageMagick(windowsName, out)) {
        ADD_FAILURE() << "import -window root gave no picture " << windowsName;
        return false;
    }
    return true;
}

bool MoveWindowTo(HWND window, POINT topLeft, gce2e::WindowsHelper& helper) {
    SetWindowPos(window, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const bool moved = gce2e::WaitFor("the window to move to " + std::to_string(topLeft.x) + "," +
                                          std::to_string(topLeft.y), gce2e::waitTimeout, [&] {
        const RECT r = gce2e::WindowRect(window);
        return r.left == topLeft.x && r.top == topLeft.y;
    });
    if (moved) return helper.Repaint();
    ADD_FAILURE() << "the window did not move to " << topLeft.x << "," << topLeft.y;
    return false;
}

bool SavedPicture(const std::string& file, gctest::Pixels* out) {
    if (!gce2e::WaitForFile(file)) {
        ADD_FAILURE() << "no picture " << file;
        return false;
    }
    if (!gctest::DecodeWithImageMagick(file, out)) {
        ADD_FAILURE() << "ImageMagick cannot read " << file;
        return false;
    }
    return true;
}

}  // namespace gcworld
