// Reports, for the current desktop size: the time from a hotkey press to the closed file
// in each format (the real glintcatcher.exe), the file sizes, and the raw steps measured
// in-process (BitBlt of the desktop, GetDIBits of the result, each encoder alone).
//
//     bench_capture.exe [PICTURE.bmp [SCROT_FOLDER]]
//
// With a picture, it is shown over the whole desktop first (the busy screen). With a
// Unix folder for scrot's files, scrot captures the same X screen into PNG after every
// round of the program, and the figures are set beside scrot's.
#include "capture/ScreenGrabber.h"
#include "output/ImageEncoders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int rounds = 7;
const char* const formats[] = {"BMP", "PNG", "JPG", "GIF"};

// scrot, run by the Unix shell that Wine starts for a non-Windows program: the shell
// times scrot itself and writes the figure into a file last, by renaming.
struct Scrot {
    std::string unixFolder;  // where scrot writes; empty: no scrot
    std::string windowsFolder;
    std::vector<double> times;
    long long size = 0;
    int runs = 0;

    void Run();
};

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

std::string ReadSmallFile(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "";
    char text[64] = {};
    DWORD read = 0;
    ReadFile(f, text, sizeof text - 1, &read, nullptr);
    CloseHandle(f);
    return std::string(text, read);
}

void Scrot::Run() {
    if (unixFolder.empty()) return;
    const std::string n = std::to_string(runs++);
    const std::string done = windowsFolder + "\\ns" + n;
    std::string command = "Z:\\bin\\sh -c \"cd '" + unixFolder + "' && s=$(date +%s%N) && scrot -o shot" + n +
                          ".png && e=$(date +%s%N) && echo $(( (e - s) / 1000 )) > t && mv t ns" + n + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        std::printf("  scrot: cannot start the shell\n");
        unixFolder.clear();
        return;
    }
    // Wine starts a Unix program with no process handle and stale bytes in hThread, which
    // may be a handle of ours: only handles that name this process and thread are closed.
    if (pi.hThread && pi.dwThreadId && GetThreadId(pi.hThread) == pi.dwThreadId) CloseHandle(pi.hThread);
    if (pi.hProcess && pi.dwProcessId && GetProcessId(pi.hProcess) == pi.dwProcessId) CloseHandle(pi.hProcess);
    const double start = Now();
    while (FileSize(done) <= 0 && Now() - start < 20000) Sleep(1);
    const std::string micros = ReadSmallFile(done);
    if (micros.empty()) {
        std::printf("  scrot: no picture after 20 s\n");
        unixFolder.clear();
        return;
    }
    times.push_back(std::atof(micros.c_str()) / 1000.0);
    size = FileSize(windowsFolder + "\\shot" + n + ".png");
}

struct Figure {
    double median = 0;
    long long size = 0;
};

// Hotkey to closed file, through the real program, one format; scrot after every round.
Figure MeasureProgram(const std::string& base, int format, Scrot& scrot) {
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
        return Figure();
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
        scrot.Run();
    }
    PostMessageA(window, WM_COMMAND, 32785, 0);  // "Выход"
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (times.empty()) return Figure();
    std::printf("  hotkey to closed file  %-3s  median %8.1f ms  min %8.1f ms  size %9lld bytes\n",
                formats[format], Median(times), *std::min_element(times.begin(), times.end()), size);
    Figure figure;
    figure.median = Median(times);
    figure.size = size;
    return figure;
}

// A window over the whole desktop showing the picture, as a busy screen would look.
HBITMAP shownPicture = nullptr;

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, w, l);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, shownPicture);
    BITMAP bm;
    GetObjectA(shownPicture, sizeof bm, &bm);
    RECT client;
    GetClientRect(window, &client);
    StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    EndPaint(window, &paint);
    return 0;
}

bool ShowPicture(const char* path) {
    shownPicture = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!shownPicture) {
        std::printf("cannot load %s\n", path);
        return false;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PictureProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GC_BenchPicture";
    RegisterClassA(&wc);
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                                  desktop.right, desktop.bottom, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return false;
    UpdateWindow(window);
    // Let the window manager and the X server show it.
    for (double start = Now(); Now() - start < 1500;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
    return true;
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

int main(int argc, char** argv) {
    if (argc > 1 && !ShowPicture(argv[1])) return 1;
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    HDC screen = GetDC(nullptr);
    std::printf("desktop %ldx%ld, %d bits per pixel, %d rounds each (median and best)\n", desktop.right - desktop.left,
                desktop.bottom - desktop.top, GetDeviceCaps(screen, BITSPIXEL), rounds);
    ReleaseDC(nullptr, screen);
    std::string base = Folder();
    Scrot scrot;
    if (argc > 2) {
        scrot.unixFolder = argv[2];
        scrot.windowsFolder = base + "\\scrot";
        // The folder as both sides name it: scrot's Unix path, this program's Windows one.
        std::string link = "Z:" + scrot.unixFolder;
        for (char& c : link) c = c == '/' ? '\\' : c;
        scrot.windowsFolder = link;
    }
    Figure figures[4];
    for (int format = 0; format < 4; ++format) figures[format] = MeasureProgram(base, format, scrot);
    if (!scrot.times.empty()) {
        const double scrotTime = Median(scrot.times);
        std::printf("  scrot, same screen, PNG       median %8.1f ms  min %8.1f ms  size %9lld bytes (%d runs)\n",
                    scrotTime, *std::min_element(scrot.times.begin(), scrot.times.end()), scrot.size, scrot.runs);
        for (int format = 0; format < 4; ++format) {
            if (!figures[format].size) continue;
            std::printf("  %-3s beside scrot's PNG: time x %.2f, size x %.2f\n", formats[format],
                        figures[format].median / scrotTime, double(figures[format].size) / double(scrot.size));
        }
    }
    MeasureRawSteps(base);
    return 0;
}
