// Reports, for the current desktop size: the time from a hotkey press to the closed file
// in each format (the real glintcatcher.exe), the file sizes, and the raw steps measured
// in-process (BitBlt of the desktop, GetDIBits of the result, each encoder alone).
#include "capture/ScreenGrabber.h"
#include "output/ImageEncoders.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int rounds = 7;
const char* const formats[] = {"BMP", "PNG", "JPG", "GIF"};

double Now() {
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Folder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "gc-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The program creates the name empty, opens it again to write and closes it; while it
// writes, it holds the file exclusively. Looking only once it is not empty keeps this
// open out of the writer's way.
bool IsClosed(const std::string& path) {
    if (FileSize(path) <= 0) return false;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    CloseHandle(f);
    return true;
}

std::string ProgramPath() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    path = path.substr(0, path.find_last_of('\\'));
    return path.substr(0, path.find_last_of('\\')) + "\\app\\glintcatcher.exe";
}

void PressCtrlShiftF5() {
    INPUT in[6] = {};
    const WORD keys[3] = {VK_CONTROL, VK_SHIFT, VK_F5};
    for (int i = 0; i < 3; ++i) {
        in[i].type = in[5 - i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = in[5 - i].ki.wVk = keys[i];
        in[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(6, in, sizeof(INPUT));
}

HWND FindProgramWindow(DWORD processId) {
    for (HWND w = FindWindowExA(nullptr, nullptr, "GC_Window", nullptr); w;
         w = FindWindowExA(nullptr, w, "GC_Window", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == processId) return w;
    }
    return nullptr;
}

// Hotkey to closed file, through the real program, one format.
void MeasureProgram(const std::string& base, int format) {
    std::string folder = base + "\\program-" + formats[format];
    CreateDirectoryA(folder.c_str(), nullptr);
    // Ctrl+Shift+F5 on the whole-desktop slot; no cursor so that every run writes alike.
    std::string ini = "[SETTINGS]\r\nСнимать весь экран=884\r\n"
                      "CAPTURE_WITH_CURSOR=0\r\nJPG_QUALITY=90\r\nCOMPRESSION_TYPE=" + std::to_string(format) +
                      "\r\nPATH_TEMPLATE=" + folder + "\\img$TTL.\r\n";
    HANDLE f = CreateFileA((folder + "\\settings.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, ini.data(), DWORD(ini.size()), &written, nullptr);
    CloseHandle(f);

    std::string program = ProgramPath();
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        std::printf("  %s: cannot start %s\n", formats[format], program.c_str());
        return;
    }
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window; ++i, Sleep(10)) window = FindProgramWindow(pi.dwProcessId);
    // Ready once its hotkey is taken.
    for (int i = 0; i < 500; ++i, Sleep(10)) {
        if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT, VK_F5)) break;
        UnregisterHotKey(nullptr, 1);
    }

    std::vector<double> times;
    long long size = 0;
    for (int n = 0; n < rounds; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "\\img%03d.%s", n, formats[format]);
        std::string file = folder + name;
        double start = Now();
        PressCtrlShiftF5();
        while (!IsClosed(file) && Now() - start < 20000) Sleep(1);
        if (!IsClosed(file)) {
            std::printf("  %s: no %s after 20 s\n", formats[format], file.c_str());
            break;
        }
        times.push_back(Now() - start);
        size = FileSize(file);
    }
    PostMessageA(window, WM_COMMAND, 32785, 0);  // "Выход"
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (times.empty()) return;
    std::printf("  hotkey to closed file  %-3s  median %8.1f ms  min %8.1f ms  size %9lld bytes\n",
                formats[format], Median(times), *std::min_element(times.begin(), times.end()), size);
}

template <typename Step>
void Report(const char* label, Step step) {
    std::vector<double> times;
    for (int n = 0; n < rounds; ++n) {
        double start = Now();
        step();
        times.push_back(Now() - start);
    }
    std::printf("  %-32s median %8.1f ms  min %8.1f ms\n", label, Median(times),
                *std::min_element(times.begin(), times.end()));
}

void MeasureRawSteps(const std::string& base) {
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    const int w = desktop.right - desktop.left, h = desktop.bottom - desktop.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);

    Report("BitBlt of the desktop", [&] {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY | CAPTUREBLT);
        SelectObject(memory, old);
    });
    BITMAP bm;
    GetObjectA(bitmap, sizeof bm, &bm);
    std::vector<unsigned char> pixels(size_t(((bm.bmBitsPixel * w + 31) & ~31) / 8) * size_t(h));
    Report("GetDIBits of the capture", [&] {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = bm.bmBitsPixel;
        GetDIBits(memory, bitmap, 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS);
    });

    ImageEncoders encoders;
    for (int format = 0; format < 4; ++format) {
        std::string file = base + "\\raw." + formats[format];
        char label[64];
        std::snprintf(label, sizeof label, "encoder alone, %s", formats[format]);
        Report(label, [&] {
            DeleteFileA(file.c_str());
            switch (format) {
            case 0: encoders.SaveBmp(memory, bitmap, file.c_str()); break;
            case 1: encoders.SavePng(bitmap, file.c_str()); break;
            case 2: encoders.SaveJpeg(bitmap, file.c_str(), 90); break;
            default: encoders.SaveGif(bitmap, file.c_str()); break;
            }
        });
        std::printf("  %-32s %lld bytes\n", "", FileSize(file));
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

}  // namespace

int main() {
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    HDC screen = GetDC(nullptr);
    std::printf("desktop %ldx%ld, %d bits per pixel, %d rounds each (median and best)\n", desktop.right - desktop.left,
                desktop.bottom - desktop.top, GetDeviceCaps(screen, BITSPIXEL), rounds);
    ReleaseDC(nullptr, screen);
    std::string base = Folder();
    for (int format = 0; format < 4; ++format) MeasureProgram(base, format);
    MeasureRawSteps(base);
    return 0;
}
