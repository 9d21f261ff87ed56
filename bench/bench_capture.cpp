// Reports, for the current desktop size: the time from a hotkey press to the closed file
// in each format (the real glintcatcher.exe), the file sizes, and the raw steps measured
// in-process (BitBlt of the desktop, GetDIBits of the result, each encoder alone).
//
//     bench_capture.exe [--picture PICTURE.bmp | [--wallpaper PICTURE.bmp] [--dark 1]
//                       --windows TEXT_FILE | --text TEXT_FILE]
//                       [--scrot UNIX_FOLDER [--memory-only 1] | --save-scene FILE.bmp]
//                       [--scene NAME] [--png-only 1]
//
// --picture shows the picture over the whole desktop first (the busy screen, a web
// page). --windows opens Wine's own programs in fixed places instead, the text in Notepad
// in front (a desktop as users capture it); --text the same with Notepad filling most of
// the screen. --wallpaper shows the picture under three of the windows, as a wallpaper; --dark
// writes a dark colour scheme into the registry's colours (and sets it) before the
// windows open. --scene names the scene in the summary line; --png-only leaves out the
// other formats.
// --save-scene writes the screen so shown into a BMP file and ends (for bench_encode).
// --memory-only measures the private memory alone (scrot is still needed for its
// folder). With a Unix folder, scrot captures the same X screen into
// PNG after every round of the program and the figures are set beside scrot's; the
// program's last PNG is then written again by ImageMagick with its defaults (libpng's
// default filters and level) and by zopflipng at its most thorough, and the sizes are
// set beside those.
#include "capture/ScreenGrabber.h"
#include "capture/ScreenGrabber.h"
#include "output/BandWorkers.h"
#include "output/BitmapPixels.h"
#include "output/ImageEncoders.h"
#include "output/PngEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void PressShiftF5() {
    INPUT in[4] = {};
    const WORD keys[2] = {VK_SHIFT, VK_F5};
    for (int i = 0; i < 2; ++i) {
        in[i].type = in[3 - i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = in[3 - i].ki.wVk = keys[i];
        in[3 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(4, in, sizeof(INPUT));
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

// Runs a Unix shell script through the shell that Wine starts for a non-Windows program.
// The script's last step renames its figure into `done` (a Windows path of the same
// folder), so that the file is complete once it exists; its text is returned, empty when
// nothing came within the time.
std::string RunUnixScript(const std::string& script, const std::string& done, double timeoutMs) {
    std::string command = "Z:\\bin\\sh -c \"" + script + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        return "";
    }
    // Wine starts a Unix program with no process handle and stale bytes in hThread, which
    // may be a handle of ours: only handles that name this process and thread are closed.
    if (pi.hThread && pi.dwThreadId && GetThreadId(pi.hThread) == pi.dwThreadId) CloseHandle(pi.hThread);
    if (pi.hProcess && pi.dwProcessId && GetProcessId(pi.hProcess) == pi.dwProcessId) CloseHandle(pi.hProcess);
    const double start = Now();
    while (FileSize(done) <= 0 && Now() - start < timeoutMs) Sleep(1);
    return ReadSmallFile(done);
}

void Scrot::Run() {
    if (unixFolder.empty()) return;
    const std::string n = std::to_string(runs++);
    const std::string micros =
        RunUnixScript("cd '" + unixFolder + "' && s=$(date +%s%N) && scrot -o shot" + n +
                          ".png && e=$(date +%s%N) && echo $(( (e - s) / 1000 )) > t && mv t ns" + n,
                      windowsFolder + "\\ns" + n, 20000);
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
    std::string file;  // the last one written
};

// The same picture written by the reference PNG writers, in scrot's folder: ImageMagick
// with its defaults (libpng's adaptive filters, zlib level 7) from the bare pixels, and
// zopflipng at its most thorough with each of its filter choices (one process each, at
// once, on all of the machine's cores whatever this run is pinned to), the smallest kept.
struct References {
    long long libpng = -1;
    long long zopfli = -1;
    long long optipng = -1;
    long colours = -1;  // distinct colours of the picture, as ImageMagick counts them
};

References MeasureReferences(const Scrot& scrot, const std::string& png) {
    References references;
    if (!CopyFileA(png.c_str(), (scrot.windowsFolder + "\\ours.png").c_str(), FALSE)) return references;
    const std::string result = RunUnixScript(
        "cd '" + scrot.unixFolder + "' && all=0-$(( $(nproc --all) - 1 )) && "
        "identify -format %k ours.png > colours; "
        "taskset -c $all sh -c 'convert ours.png ppm:- | convert ppm:- libpng.png; "
        "for f in 0 1 2 3 4 m e p b; do zopflipng -y -m --filters=$f ours.png zopfli-$f.png >/dev/null 2>&1 & done; "
        "optipng -quiet -force -o2 -out optipng.png ours.png & "
        "wait'; echo done > r && mv r references",
        scrot.windowsFolder + "\\references", 3600000);
    if (result.empty()) std::printf("  no reference PNGs after an hour\n");
    references.libpng = FileSize(scrot.windowsFolder + "\\libpng.png");
    references.optipng = FileSize(scrot.windowsFolder + "\\optipng.png");
    const std::string colours = ReadSmallFile(scrot.windowsFolder + "\\colours");
    if (!colours.empty()) references.colours = std::atol(colours.c_str());
    for (const char* filters : {"0", "1", "2", "3", "4", "m", "e", "p", "b"}) {
        const long long size = FileSize(scrot.windowsFolder + "\\zopfli-" + filters + ".png");
        if (size > 0 && (references.zopfli < 0 || size < references.zopfli)) references.zopfli = size;
    }
    return references;
}

std::string SelfFolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string path = self;
    return path.substr(0, path.find_last_of('\\'));
}

// The real program, started in a folder of its own with the whole-desktop hotkey on
// Shift+F5 and the format given.
struct Program {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    std::string folder;
};

bool StartProgram(const std::string& folder, int format, Program* program, const std::string& more = "") {
    program->folder = folder;
    CreateDirectoryA(folder.c_str(), nullptr);
    // Shift+F5 on the whole-desktop slot (a hotkey with Ctrl would ask where to save); no
    // cursor so that every run writes alike.
    std::string ini = "[SETTINGS]\r\nСнимать весь экран=372\r\n"
                      "CAPTURE_WITH_CURSOR=0\r\nJPG_QUALITY=90\r\nCOMPRESSION_TYPE=" + std::to_string(format) +
                      "\r\nPATH_TEMPLATE=" + folder + "\\img$TTL.\r\n" + more;
    HANDLE f = CreateFileA((folder + "\\settings.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, ini.data(), DWORD(ini.size()), &written, nullptr);
    CloseHandle(f);

    std::string path = ProgramPath();
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string commandLine = "\"" + path + "\"";
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                        &program->process)) {
        std::printf("  %s: cannot start %s\n", formats[format], path.c_str());
        return false;
    }
    for (int i = 0; i < 500 && !program->window; ++i, Sleep(10)) {
        program->window = FindProgramWindow(program->process.dwProcessId);
    }
    // Ready once its hotkey is taken.
    for (int i = 0; i < 500; ++i, Sleep(10)) {
        if (!RegisterHotKey(nullptr, 1, MOD_SHIFT, VK_F5)) break;
        UnregisterHotKey(nullptr, 1);
    }
    return true;
}

void EndProgram(Program& program) {
    PostMessageA(program.window, WM_COMMAND, 32785, 0);  // "Выход"
    if (WaitForSingleObject(program.process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(program.process.hProcess, 1);
    CloseHandle(program.process.hThread);
    CloseHandle(program.process.hProcess);
}

// One hotkey press to the closed file number n: milliseconds, or a negative figure when
// no file came within 20 s.
double CaptureOnce(const Program& program, int n, int format) {
    char name[32];
    std::snprintf(name, sizeof name, "\\img%03d.%s", n, formats[format]);
    const std::string file = program.folder + name;
    const double start = Now();
    PressShiftF5();
    while (!IsClosed(file) && Now() - start < 20000) Sleep(1);
    if (!IsClosed(file)) {
        std::printf("  %s: no %s after 20 s\n", formats[format], file.c_str());
        return -1;
    }
    return Now() - start;
}

// Hotkey to closed file, through the real program, one format; scrot after every round.
Figure MeasureProgram(const std::string& base, int format, Scrot& scrot) {
    Program program;
    if (!StartProgram(base + "\\program-" + formats[format], format, &program)) return Figure();
    std::vector<double> times;
    long long size = 0;
    std::string lastFile;
    for (int n = 0; n < rounds; ++n) {
        const double time = CaptureOnce(program, n, format);
        if (time < 0) break;
        char name[32];
        std::snprintf(name, sizeof name, "\\img%03d.%s", n, formats[format]);
        times.push_back(time);
        lastFile = program.folder + name;
        size = FileSize(lastFile);
        scrot.Run();
    }
    EndProgram(program);
    if (times.empty()) return Figure();
    std::printf("  hotkey to closed file  %-3s  median %8.1f ms  min %8.1f ms  size %9lld bytes\n",
                formats[format], Median(times), *std::min_element(times.begin(), times.end()), size);
    Figure figure;
    figure.median = Median(times);
    figure.size = size;
    figure.file = lastFile;
    return figure;
}

// The floor (bench_floor.exe: the program's copy of the desktop and fetch of its pixels,
// one byte written), timed from the key press to the closed file as the program is.
double MeasureFloor(const std::string& base, Scrot& scrot) {
    Program floor;
    floor.folder = base + "\\floor";
    CreateDirectoryA(floor.folder.c_str(), nullptr);
    std::string path = SelfFolder() + "\\bench_floor.exe";
    std::string commandLine = "\"" + path + "\" \"" + floor.folder + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &floor.process)) {
        std::printf("  cannot start %s\n", path.c_str());
        return 0;
    }
    for (int i = 0; i < 500 && !floor.window; ++i, Sleep(10)) floor.window = FindWindowA("GC_BenchFloor", nullptr);
    for (int i = 0; i < 500; ++i, Sleep(10)) {
        if (!RegisterHotKey(nullptr, 1, MOD_SHIFT, VK_F5)) break;
        UnregisterHotKey(nullptr, 1);
    }
    std::vector<double> times;
    for (int n = 0; n < rounds; ++n) {
        const double time = CaptureOnce(floor, n, 1);
        if (time < 0) break;
        times.push_back(time);
        scrot.Run();
    }
    EndProgram(floor);
    if (times.empty()) return 0;
    std::printf("  floor (copy and fetch, one byte written)  median %8.1f ms  min %8.1f ms\n", Median(times),
                *std::min_element(times.begin(), times.end()));
    return Median(times);
}

// The private memory (RssAnon of /proc/PID/status, in KB) of the program of that file
// name in this Wine session, read by a Unix shell: its command line names the program,
// its environment the session's prefix (other sessions on the machine run programs of
// the same name). 0 when there is none.
long PrivateMemoryKb(const Scrot& scrot, const std::string& program) {
    static int reads = 0;
    char prefix[MAX_PATH] = {};
    GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    const std::string n = std::to_string(reads++);
    const std::string text = RunUnixScript(
        "cd '" + scrot.unixFolder + "' && r=0 && for p in /proc/[0-9]*; do "
        "if tr '\\0' '\\n' 2>/dev/null < $p/cmdline | head -n 1 | grep -qiF '\\" + program + "' && "
        "grep -qxzF 'WINEPREFIX=" + prefix + "' $p/environ 2>/dev/null; then "
        "r=$(awk '/^RssAnon/ {print $2}' $p/status 2>/dev/null); fi; done; echo $r > m && mv m memory" + n,
        scrot.windowsFolder + "\\memory" + n, 20000);
    return std::atol(text.c_str());
}

// Private memory of a bare window program and of Glintcatcher before its first capture,
// just after it and once it has been idle long enough to give back what it keeps for
// speed; and the time of the capture that comes after the idle spell.
void MeasureMemory(const std::string& base, const Scrot& scrot, const Figure& burst) {
    std::string bare = SelfFolder() + "\\bench_bare_window.exe";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(bare.c_str(), &bare[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("  cannot start %s\n", bare.c_str());
        return;
    }
    HWND bareWindow = nullptr;
    for (int i = 0; i < 500 && !bareWindow; ++i, Sleep(10)) bareWindow = FindWindowA("GC_BareWindow", nullptr);
    Sleep(1000);
    const long bareKb = PrivateMemoryKb(scrot, "bench_bare_window.exe");
    PostMessageA(bareWindow, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    const std::string name = "glintcatcher.exe";
    Program program;
    // Without the notice, which would stand on the screen after the idle spell (Wine's
    // shell shows it 2 s after it was asked for): what the idle spell costs by itself.
    if (!StartProgram(base + "\\program-memory", 1, &program, "NOTIFY_ON_SAVE=0\r\n")) return;
    Sleep(1000);
    const long beforeKb = PrivateMemoryKb(scrot, name);
    const double first = CaptureOnce(program, 0, 1);
    const long afterKb = PrivateMemoryKb(scrot, name);
    Sleep(4000);
    const long idleKb = PrivateMemoryKb(scrot, name);
    const double afterIdle = CaptureOnce(program, 1, 1);
    EndProgram(program);
    // As the user has it: the last picture's notice up when the next capture comes, which
    // takes it away and waits for the screen under it to draw again.
    Program noticed;
    double withNotice = -1;
    if (StartProgram(base + "\\program-notice", 1, &noticed)) {
        CaptureOnce(noticed, 0, 1);
        Sleep(3000);
        withNotice = CaptureOnce(noticed, 1, 1);
        EndProgram(noticed);
    }

    const double scrotTime = Median(scrot.times);
    std::printf("  private memory (RssAnon): bare window program %ld KB\n", bareKb);
    std::printf("    Glintcatcher before the first capture %ld KB (x %.2f the bare program), just after a PNG"
                " %ld KB, idle 4 s later %ld KB (%+ld KB beside before)\n",
                beforeKb, bareKb ? double(beforeKb) / double(bareKb) : 0.0, afterKb, idleKb, idleKb - beforeKb);
    std::printf("    PNG, hotkey to closed file: first capture %.1f ms, after the idle spell %.1f ms (x %.2f scrot),"
                " in a burst %.1f ms (x %.2f scrot)\n",
                first, afterIdle, afterIdle / scrotTime, burst.median, burst.median / scrotTime);
    std::printf("    PNG with the last picture's notice standing (3 s after it): %.1f ms (x %.2f scrot)\n", withNotice,
                withNotice / scrotTime);
}

// Wine's own programs in fixed places, the last one in front: a desktop as users
// capture it, all windows, text and flat panels. Width 0 keeps the window's own size
// (dialogs).
struct SceneWindow {
    const char* program;
    int x, y, width, height;
};
const SceneWindow sceneWindows[] = {
    {"winefile.exe", 20, 20, 1000, 700},
    {"regedit.exe", 900, 30, 1000, 640},
    {"winemine.exe", 1560, 560, 0, 0},
    {"winecfg.exe", 1080, 380, 0, 0},
    {"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe", 60, 520, 900, 500},
    {"notepad.exe", 360, 90, 1060, 900},  // with the text
};
// The text scene: the same programs, Notepad in front filling most of the screen.
const SceneWindow textWindow = {"notepad.exe", 24, 12, 1872, 1000};
std::vector<PROCESS_INFORMATION> sceneProcesses;
std::vector<HWND> sceneWindowHandles;

struct ProcessWindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<ProcessWindowSearch*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->processId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    s->found = window;
    return FALSE;
}

void PumpFor(double ms) {
    for (double start = Now(); Now() - start < ms;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
}

// The wallpaper scene: three windows, most of the photograph around them.
const SceneWindow wallpaperWindows[] = {
    {"winecfg.exe", 1280, 110, 0, 0},
    {"winemine.exe", 1460, 680, 0, 0},
    {"notepad.exe", 300, 170, 860, 640},  // with the text
};

bool OpenWindows(const char* textFile, bool textInFront, bool fewWindows) {
    const SceneWindow* windows = fewWindows ? wallpaperWindows : sceneWindows;
    const size_t count = fewWindows ? sizeof wallpaperWindows / sizeof wallpaperWindows[0]
                                    : sizeof sceneWindows / sizeof sceneWindows[0];
    for (size_t i = 0; i < count; ++i) {
        const SceneWindow& w = i == count - 1 && textInFront ? textWindow : windows[i];
        std::string command = w.program;
        if (i == count - 1) command += std::string(" ") + textFile;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        // A folder of the fresh prefix, the same in every session: the file manager shows it.
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\windows", &si, &pi)) {
            std::printf("cannot start %s\n", command.c_str());
            return false;
        }
        sceneProcesses.push_back(pi);
        WaitForInputIdle(pi.hProcess, 10000);
        ProcessWindowSearch search = {pi.dwProcessId, nullptr};
        for (double start = Now(); !search.found && Now() - start < 20000; Sleep(20)) {
            EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        }
        if (!search.found) {
            std::printf("no window of %s after 20 s\n", w.program);
            return false;
        }
        sceneWindowHandles.push_back(search.found);
        SetWindowPos(search.found, HWND_TOP, w.x, w.y, w.width, w.height, w.width ? 0 : SWP_NOSIZE);
        PumpFor(300);
    }
    // Let the window manager and the X server show them all.
    PumpFor(2000);
    return true;
}

void CloseWindows() {
    for (HWND w : sceneWindowHandles) PostMessageA(w, WM_CLOSE, 0, 0);
    for (PROCESS_INFORMATION& pi : sceneProcesses) {
        if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

// A dark colour scheme, written where Wine's programs read their colours when they
// start (the registry's Control Panel\\Colors) and set for the programs already running.
struct SchemeColour {
    const char* name;
    int element;
    int r, g, b;
};
const SchemeColour darkScheme[] = {
    {"Background", COLOR_BACKGROUND, 16, 20, 28},       {"Window", COLOR_WINDOW, 30, 30, 30},
    {"WindowText", COLOR_WINDOWTEXT, 212, 212, 212},    {"ButtonFace", COLOR_BTNFACE, 45, 45, 48},
    {"ButtonText", COLOR_BTNTEXT, 220, 220, 220},       {"ButtonShadow", COLOR_BTNSHADOW, 24, 24, 24},
    {"ButtonHilight", COLOR_BTNHIGHLIGHT, 72, 72, 76},  {"ButtonLight", COLOR_3DLIGHT, 60, 60, 64},
    {"ButtonDkShadow", COLOR_3DDKSHADOW, 8, 8, 8},      {"Menu", COLOR_MENU, 43, 43, 46},
    {"MenuText", COLOR_MENUTEXT, 220, 220, 220},        {"MenuBar", COLOR_MENUBAR, 43, 43, 46},
    {"MenuHilight", COLOR_MENUHILIGHT, 0, 84, 153},     {"Hilight", COLOR_HIGHLIGHT, 0, 84, 153},
    {"HilightText", COLOR_HIGHLIGHTTEXT, 255, 255, 255}, {"GrayText", COLOR_GRAYTEXT, 128, 128, 128},
    {"ActiveTitle", COLOR_ACTIVECAPTION, 32, 56, 92},   {"GradientActiveTitle", COLOR_GRADIENTACTIVECAPTION, 48, 80, 120},
    {"InactiveTitle", COLOR_INACTIVECAPTION, 52, 52, 56}, {"GradientInactiveTitle", COLOR_GRADIENTINACTIVECAPTION, 64, 64, 68},
    {"TitleText", COLOR_CAPTIONTEXT, 240, 240, 240},    {"InactiveTitleText", COLOR_INACTIVECAPTIONTEXT, 150, 150, 150},
    {"ActiveBorder", COLOR_ACTIVEBORDER, 45, 45, 48},   {"InactiveBorder", COLOR_INACTIVEBORDER, 45, 45, 48},
    {"WindowFrame", COLOR_WINDOWFRAME, 8, 8, 8},        {"AppWorkSpace", COLOR_APPWORKSPACE, 36, 36, 40},
    {"InfoWindow", COLOR_INFOBK, 50, 50, 54},           {"InfoText", COLOR_INFOTEXT, 220, 220, 220},
    {"Scrollbar", COLOR_SCROLLBAR, 40, 40, 44},
};

void UseDarkScheme() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Colors", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        for (const SchemeColour& c : darkScheme) {
            char text[16];
            std::snprintf(text, sizeof text, "%d %d %d", c.r, c.g, c.b);
            RegSetValueExA(key, c.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
        }
        RegCloseKey(key);
    }
    const int count = int(sizeof darkScheme / sizeof darkScheme[0]);
    INT elements[sizeof darkScheme / sizeof darkScheme[0]];
    COLORREF colours[sizeof darkScheme / sizeof darkScheme[0]];
    for (int i = 0; i < count; ++i) {
        elements[i] = darkScheme[i].element;
        colours[i] = RGB(darkScheme[i].r, darkScheme[i].g, darkScheme[i].b);
    }
    SetSysColors(count, elements, colours);
}

// A window over the whole desktop showing the picture, as a busy screen would look (or,
// not topmost and shown first, under the windows as a wallpaper).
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

bool ShowPicture(const char* path, bool topmost) {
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
    HWND window = CreateWindowExA((topmost ? WS_EX_TOPMOST : 0) | WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                                  desktop.right, desktop.bottom, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return false;
    UpdateWindow(window);
    // Let the window manager and the X server show it.
    PumpFor(1500);
    return true;
}

// What the whole-desktop hotkey captures: the virtual screen, every monitor.
RECT Desktop() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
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

void MeasureRawSteps(const std::string& base, const char* sceneName, int cores) {
    const RECT desktop = Desktop();
    const int w = desktop.right - desktop.left, h = desktop.bottom - desktop.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);

    Report("BitBlt of the desktop, one call", [&] {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, desktop.left, desktop.top, SRCCOPY | CAPTUREBLT);
        SelectObject(memory, old);
    });
    // The program's own copy: the desktop in strips of rows, into the bitmap kept from
    // the capture before.
    ScreenGrabber grabber;
    grabber.withCursor = false;
    Report("the grabber's copy, in strips", [&] {
        grabber.CaptureDesktop();
        grabber.Recycle();
    });
    grabber.Free();
    // The same copy into a 32-bit DIB section, whose pixels could be read in place.
    BITMAPINFO sectionInfo = {};
    sectionInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    sectionInfo.bmiHeader.biWidth = w;
    sectionInfo.bmiHeader.biHeight = -h;
    sectionInfo.bmiHeader.biPlanes = 1;
    sectionInfo.bmiHeader.biBitCount = 32;
    void* sectionBits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &sectionInfo, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    if (section) {
        Report("BitBlt into a DIB section", [&] {
            HGDIOBJ old = SelectObject(memory, section);
            BitBlt(memory, 0, 0, w, h, screen, desktop.left, desktop.top, SRCCOPY | CAPTUREBLT);
            SelectObject(memory, old);
            GdiFlush();
        });
        DeleteObject(section);
    }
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

    BitmapPixels fetched(std::malloc);
    Report("pixels fetched for the encoders", [&] { fetched.Fetch(bitmap); });
    size_t pngBytes = 0;
    BandWorkers workers;
    Report("PNG encoding alone, in memory", [&] {
        EncodedBytes bytes(std::malloc);
        EncodePng(fetched.pixels, fetched.width, fetched.height, &bytes, nullptr, &workers);
        pngBytes = bytes.Size();
    });
    std::printf("  %-32s %zu bytes\n", "", pngBytes);
    // The same pixels on every thread count must give the same file.
    {
        EncodedBytes first(std::malloc);
        EncodePng(fetched.pixels, fetched.width, fetched.height, &first, nullptr, &workers, 1);
        std::printf("  PNG encoder by threads:");
        bool same = true;
        std::string sizes;
        for (int threads : {1, 2, 4, 8, 15}) {
            EncodedBytes bytes(std::malloc);
            const double start = Now();
            EncodePng(fetched.pixels, fetched.width, fetched.height, &bytes, nullptr, &workers, threads);
            std::printf(" %d: %zu bytes %.1f ms;", threads, bytes.Size(), Now() - start);
            sizes += (sizes.empty() ? "" : " ") + std::to_string(bytes.Size());
            same = same && bytes.Size() == first.Size() && std::memcmp(bytes.Data(), first.Data(), first.Size()) == 0;
        }
        std::printf(" %s\n", same ? "the same bytes" : "BYTES DIFFER");
        std::printf("THREADS|%s|%d|%s|%s\n", sceneName, cores, same ? "same" : "differ", sizes.c_str());
    }

    ImageEncoders encoders;
    for (int format = 0; format < 4; ++format) {
        std::string file = base + "\\raw." + formats[format];
        char label[64];
        std::snprintf(label, sizeof label, "encoder alone, %s", formats[format]);
        Report(label, [&] {
            DeleteFileA(file.c_str());
            encoders.Write(unsigned(format), memory, bitmap, {file.c_str(), nullptr}, 90);
        });
        std::printf("  %-32s %lld bytes\n", "", FileSize(file));
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

}  // namespace

int main(int argc, char** argv) {
    const char* picture = nullptr;
    const char* wallpaper = nullptr;
    const char* sceneName = "scene";
    bool dark = false;
    const char* text = nullptr;
    bool textInFront = false;
    const char* scrotFolder = nullptr;
    const char* sceneFile = nullptr;
    bool memoryOnly = false;
    bool pngOnly = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--picture") picture = argv[i + 1];
        if (option == "--wallpaper") wallpaper = argv[i + 1];
        if (option == "--dark") dark = std::atoi(argv[i + 1]) != 0;
        if (option == "--scene") sceneName = argv[i + 1];
        if (option == "--windows" || option == "--text") text = argv[i + 1];
        if (option == "--text") textInFront = true;
        if (option == "--save-scene") sceneFile = argv[i + 1];
        if (option == "--png-only") pngOnly = std::atoi(argv[i + 1]) != 0;
        if (option == "--memory-only") memoryOnly = std::atoi(argv[i + 1]) != 0;
        if (option == "--scrot") scrotFolder = argv[i + 1];
    }
    if (picture && !ShowPicture(picture, true)) return 1;
    if (wallpaper && !ShowPicture(wallpaper, false)) return 1;
    if (dark) UseDarkScheme();
    if (text && !OpenWindows(text, textInFront, wallpaper != nullptr)) {
        CloseWindows();
        return 1;
    }
    if (sceneFile) {
        // The scene as a BMP file for bench_encode, and nothing else.
        ScreenGrabber grabber;
        grabber.withCursor = false;
        ImageEncoders encoders;
        const bool saved = grabber.CaptureDesktop() && encoders.Write(formatBmp, grabber.Dc(), grabber.Bitmap(), {sceneFile, nullptr}) == 0;
        CloseWindows();
        return saved ? 0 : 1;
    }
    const RECT desktop = Desktop();
    HDC screen = GetDC(nullptr);
    DWORD_PTR processMask = 0, systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    int cores = 0;
    for (DWORD_PTR m = processMask; m; m &= m - 1) ++cores;
    std::printf("desktop %ldx%ld, %d bits per pixel, %d cores, %d rounds each (median and best)\n",
                desktop.right - desktop.left, desktop.bottom - desktop.top, GetDeviceCaps(screen, BITSPIXEL), cores,
                rounds);
    ReleaseDC(nullptr, screen);
    std::string base = Folder();
    Scrot scrot;
    if (scrotFolder) {
        scrot.unixFolder = scrotFolder;
        // The folder as both sides name it: scrot's Unix path, this program's Windows one.
        std::string link = std::string("Z:") + scrotFolder;
        for (char& c : link) c = c == '/' ? '\\' : c;
        scrot.windowsFolder = link;
    }
    Figure figures[4];
    if (memoryOnly) {
        scrot.Run();
        scrot.Run();
        MeasureMemory(base, scrot, figures[1]);
        CloseWindows();
        return 0;
    }
    for (int format = 0; format < 4; ++format) {
        if (!pngOnly || format == 1) figures[format] = MeasureProgram(base, format, scrot);
    }
    const double floorTime = MeasureFloor(base, scrot);
    if (!scrot.times.empty()) {
        const double scrotTime = Median(scrot.times);
        std::printf("  scrot, same screen, PNG       median %8.1f ms  min %8.1f ms  size %9lld bytes (%d runs)\n",
                    scrotTime, *std::min_element(scrot.times.begin(), scrot.times.end()), scrot.size, scrot.runs);
        for (int format = 0; format < 4; ++format) {
            if (!figures[format].size) continue;
            std::printf("  %-3s beside scrot's PNG: time x %.2f, size x %.2f\n", formats[format],
                        figures[format].median / scrotTime, double(figures[format].size) / double(scrot.size));
        }
        const Figure& png = figures[1];
        if (png.size) {
            const References references = MeasureReferences(scrot, png.file);
            std::printf("  PNG, %d cores: %.1f ms, %lld bytes; the picture has %ld colours\n", cores, png.median, png.size,
                        references.colours);
            std::printf("    beside scrot (%.1f ms, %lld bytes)                    time x %.2f, size x %.2f\n",
                        scrotTime, scrot.size, png.median / scrotTime, double(png.size) / double(scrot.size));
            if (references.libpng > 0) {
                std::printf("    beside libpng's defaults (ImageMagick, %lld bytes)     size x %.2f\n",
                            references.libpng, double(png.size) / double(references.libpng));
            }
            if (references.zopfli > 0) {
                std::printf("    beside zopflipng's most thorough (%lld bytes)          size x %.2f\n",
                            references.zopfli, double(png.size) / double(references.zopfli));
            }
            if (references.optipng > 0) {
                std::printf("    beside optipng -o2 (%lld bytes)                        size x %.2f\n",
                            references.optipng, double(png.size) / double(references.optipng));
            }
            if (floorTime > 0) {
                std::printf("    beside the floor (%.1f ms)                             time x %.2f (scrot x %.2f)\n",
                            floorTime, png.median / floorTime, scrotTime / floorTime);
            }
            // One line for bench/run.sh's table.
            std::printf("SUMMARY|%s|%d|%ld|%lld|%.1f|%.1f|%lld|%.1f|%lld|%lld|%lld\n", sceneName, cores,
                        references.colours, png.size, png.median, scrotTime, scrot.size, floorTime, references.libpng,
                        references.zopfli, references.optipng);
        }
    }
    if (!scrot.times.empty() && figures[1].size) MeasureMemory(base, scrot, figures[1]);
    MeasureRawSteps(base, sceneName, cores);
    CloseWindows();
    return 0;
}
