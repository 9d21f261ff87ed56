#include "driver/Driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace gce2e {

namespace {

constexpr DWORD pollInterval = 50;

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool EndsWithNoCase(const std::string& text, const std::string& ending) {
    if (ending.size() > text.size()) return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

// ---------------------------------------------------------------------------------
// The program's process

std::string GlintcatcherExe() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The build tree's root holds app\glintcatcher.exe; the test sits a level or two below.
    std::string folder = FolderOf(self);
    for (int up = 0; up < 4; ++up) {
        std::string candidate = folder + "\\app\\glintcatcher.exe";
        if (gctest::FileExists(candidate)) return candidate;
        folder = FolderOf(folder);
    }
    return FolderOf(FolderOf(self)) + "\\app\\glintcatcher.exe";
}

AppProcess::~AppProcess() {
    Kill();
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
}

bool AppProcess::Launch(const std::string& exe, const std::string& folder, const std::string& commandLine) {
    const std::string line = commandLine.empty() ? "\"" + exe + "\"" : commandLine;
    auto create = [&] {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::vector<char> writable(line.begin(), line.end());
        writable.push_back('\0');
        return CreateProcessA(exe.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &info) != FALSE;
    };
    if (create()) return true;
    // Wine reports a process that died before it had finished starting as this error
    // (seen on a busy machine, right after another process had ended). Tried once more,
    // and said, so that a lasting fault still fails.
    if (GetLastError() != ERROR_INTERNAL_ERROR) return false;
    std::printf("[driver] starting %s failed with ERROR_INTERNAL_ERROR (1359), which Wine reports for a "
                "process that died while starting; trying once more in 500 ms\n", exe.c_str());
    std::fflush(stdout);
    Sleep(500);
    info = {};
    return create();
}

bool AppProcess::WaitUntilReady(DWORD timeout) {
    const DWORD start = GetTickCount();
    WaitFor("the program's GC_Window, or its end", timeout, [&] {
        std::vector<HWND> found = ProcessWindows(Id(), "GC_Window", false);
        if (!found.empty()) mainWindow = found.front();
        return mainWindow || !IsRunning();
    });
    if (!mainWindow) return false;
    // The window exists before the tray icon, the settings and the hotkeys: the program
    // is ready once its thread waits for input in the message loop.
    DWORD left = timeout - (std::min)(timeout, GetTickCount() - start);
    if (WaitForInputIdle(info.hProcess, left) != 0) return false;
    return Answers(mainWindow);
}

bool AppProcess::IsRunning() const {
    return info.hProcess && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT;
}

long AppProcess::WaitForExit(DWORD timeout) {
    if (!info.hProcess || WaitForSingleObject(info.hProcess, timeout) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return long(code);
}

void AppProcess::Kill() {
    if (!IsRunning()) return;
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, waitTimeout);
}

::testing::AssertionResult AppProcess::WaitUntilWindowsGone(DWORD timeout) const {
    // The handle we hold keeps the id from being given to another process meanwhile.
    if (!info.hProcess) return ::testing::AssertionSuccess();
    ::testing::AssertionResult gone = WaitFor("the windows of the ended process " + std::to_string(Id()) + " to go",
                                              timeout, [&] { return ProcessWindows(Id(), nullptr, false).empty(); });
    if (!gone) {
        gone << ":";
        for (HWND window : ProcessWindows(Id(), nullptr, false))
            gone << " " << ClassOf(window) << " \"" << TextOf(window) << "\"";
    }
    return gone;
}

// ---------------------------------------------------------------------------------
// Windows of a process

std::string ClassOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    char text[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, waitTimeout, &copied))
        return std::string();
    return std::string(text, std::min<size_t>(copied, sizeof text - 1));
}

std::vector<HWND> ProcessWindows(DWORD processId, const char* className, bool visibleOnly) {
    struct Search {
        DWORD processId;
        const char* className;
        bool visibleOnly;
        std::vector<HWND> found;
    } search = {processId, className, visibleOnly, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            Search& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId) return TRUE;
            if (s.visibleOnly && !IsWindowVisible(window)) return TRUE;
            if (s.className && ClassOf(window) != s.className) return TRUE;
            s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForProcessWindow(DWORD processId, const char* className, bool visibleOnly, DWORD timeout) {
    std::vector<HWND> found;
    WaitFor(std::string("a window of class ") + (className ? className : "(any)"), timeout,
            [&] { return !(found = ProcessWindows(processId, className, visibleOnly)).empty(); });
    return found.empty() ? nullptr : found.front();
}

bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, waitTimeout, &result) != 0;
}

DialogView ReadDialog(HWND dialog) {
    DialogView view;
    view.window = dialog;
    view.caption = TextOf(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::string kind = ClassOf(child);
        std::string text = TextOf(child);
        if (_stricmp(kind.c_str(), "Static") == 0 && !text.empty()) view.texts.push_back(text);
        if (_stricmp(kind.c_str(), "Button") == 0) view.buttons.push_back(text);
    }
    return view;
}

bool PressDialogButton(HWND dialog, int id) {
    // The notification a click sends, not BM_CLICK: that one is a button-down and a
    // button-up, and a focus change between them (a box still being activated under
    // load) was seen to swallow the click.
    HWND button = GetDlgItem(dialog, id);
    return button && IsWindowEnabled(button) &&
           PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button)) != FALSE;
}

// ---------------------------------------------------------------------------------
// Keyboard, mouse and global hotkeys

KeyCombination FromControlForm(WORD code) {
    KeyCombination combination;
    const unsigned m = HIBYTE(code);
    if (m & 0x01) combination.modifiers |= MOD_SHIFT;
    if (m & 0x02) combination.modifiers |= MOD_CONTROL;
    if (m & 0x04) combination.modifiers |= MOD_ALT;
    combination.key = LOBYTE(code);
    return combination;
}

std::string Describe(const KeyCombination& combination) {
    std::string text;
    if (combination.modifiers & MOD_CONTROL) text += "Ctrl+";
    if (combination.modifiers & MOD_ALT) text += "Alt+";
    if (combination.modifiers & MOD_SHIFT) text += "Shift+";
    char key[16];
    std::snprintf(key, sizeof key, "vk 0x%02X", combination.key);
    return text + key;
}

namespace {

bool IsExtendedKey(UINT key) {
    switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_INSERT: case VK_DELETE:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_SNAPSHOT: case VK_DIVIDE:
    case VK_NUMLOCK: case VK_RCONTROL: case VK_RMENU:
        return true;
    default:
        return false;
    }
}

INPUT KeyInput(UINT key, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = WORD(key);
    input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

void Send(std::vector<INPUT> inputs) {
    if (!inputs.empty()) SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    // Lets the desktop deliver them before the next step looks at the result.
    Sleep(pollInterval);
}

}  // namespace

namespace {

// A user's session always has a window in front: at least the taskbar they clicked on.
// Under Wine a closed overlay can leave none, and then no key reaches anything, not even
// a hotkey; the taskbar takes the front again as a click on it would.
void KeepAWindowInFront() {
    if (GetForegroundWindow()) return;
    HWND taskbar = Taskbar();
    if (taskbar) SetForegroundWindow(taskbar);
}

}  // namespace

void PressCombination(const KeyCombination& combination) {
    KeepAWindowInFront();
    const UINT modifierKeys[][2] = {{MOD_CONTROL, VK_CONTROL}, {MOD_ALT, VK_MENU}, {MOD_SHIFT, VK_SHIFT}};
    std::vector<INPUT> inputs;
    for (auto& m : modifierKeys)
        if (combination.modifiers & m[0]) inputs.push_back(KeyInput(m[1], false));
    inputs.push_back(KeyInput(combination.key, false));
    inputs.push_back(KeyInput(combination.key, true));
    for (auto& m : modifierKeys)
        if (combination.modifiers & m[0]) inputs.push_back(KeyInput(m[1], true));
    Send(inputs);
}

void PressKey(UINT key) {
    Send({KeyInput(key, false), KeyInput(key, true)});
}

void HoldKey(UINT key, bool down) {
    Send({KeyInput(key, !down)});
}

void MoveMouseTo(POINT at) {
    // Under Wine, absolute and relative pointer input is overridden by the X pointer,
    // which only SetCursorPos moves; a motion of no distance then tells the window below.
    SetCursorPos(at.x, at.y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    Send({input});
}

void ClickAt(POINT at, bool right, bool twice) {
    MoveMouseTo(at);
    INPUT down = {};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    INPUT up = down;
    up.mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    if (twice) Send({down, up, down, up});
    else Send({down, up});
}

bool CanRegisterHotkey(const KeyCombination& combination) {
    const int probeId = 0x7F00;
    if (!RegisterHotKey(nullptr, probeId, combination.modifiers, combination.key)) return false;
    UnregisterHotKey(nullptr, probeId);
    return true;
}

HeldHotkey::HeldHotkey(const KeyCombination& combination) {
    static int next = 0x7E00;
    id = next++;
    held = RegisterHotKey(nullptr, id, combination.modifiers, combination.key) != FALSE;
}

HeldHotkey::~HeldHotkey() {
    if (held) UnregisterHotKey(nullptr, id);
}

// ---------------------------------------------------------------------------------
// Files and the clipboard

bool WaitForFile(const std::string& path, DWORD timeout) {
    long long lastSize = -1;
    // The same size twice, one look apart, with nobody writing it any more.
    return WaitFor(path + " to be whole", timeout, [&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
        const long long size = (long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
        // Not while it is empty: the program creates a picture's name empty first and
        // writes it through that handle, which stays open until the picture is whole.
        const bool steady = size > 0 && size == lastSize;
        lastSize = size;
        if (!steady) return false;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    }, pollInterval * 2);
}

std::string ReadBytes(const std::string& path) {
    std::vector<unsigned char> bytes = gctest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string ShowLineBreaks(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n\n";
        else shown += c;
    }
    return shown;
}

std::string AsCurrentDirectory(const std::string& folder) {
    char saved[MAX_PATH] = {}, named[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    if (SetCurrentDirectoryA(folder.c_str())) GetCurrentDirectoryA(MAX_PATH, named);
    SetCurrentDirectoryA(saved);
    return named;
}

namespace {
const char runKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char runValueName[] = "Glintcatcher v3.1";
}  // namespace

std::string AutorunValue(HKEY root) {
    char data[1024] = {};
    DWORD size = sizeof data - 1;
    HKEY key;
    if (RegOpenKeyExA(root, runKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "(none)";
    LONG status = RegQueryValueExA(key, runValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(data) : "(none)";
}

void SetAutorunValue(HKEY root, const std::string& command) {
    LONG status = RegSetKeyValueA(root, runKey, runValueName, REG_SZ, command.c_str(), DWORD(command.size() + 1));
    if (status != ERROR_SUCCESS) ADD_FAILURE() << "cannot set the Run value (error " << status << ")";
}

void RemoveAutorunValue() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key;
        if (RegOpenKeyExA(root, runKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) continue;
        RegDeleteValueA(key, runValueName);
        RegCloseKey(key);
    }
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& ending) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::vector<std::string> deeper = FilesEndingWith(path, ending);
            found.insert(found.end(), deeper.begin(), deeper.end());
        } else if (EndsWithNoCase(name, ending)) {
            found.push_back(path);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

bool ClipboardPixels(gctest::Pixels* out) {
    if (!OpenClipboard(nullptr)) return false;
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (bitmap) *out = gctest::BitmapPixels(bitmap);
    CloseClipboard();
    return bitmap != nullptr && out->width > 0;
}

// ---------------------------------------------------------------------------------
// The fixture

void GlintcatcherApp::TearDown() {
    // Popups and dialogs die with their process; nothing is killed by name. The next
    // scenario starts once nothing of these is left on the desktop.
    for (auto& process : processes) process->Kill();
    for (auto& process : processes) EXPECT_TRUE(process->WaitUntilWindowsGone());
}

void GlintcatcherApp::WriteSettings(const std::string& bytes) {
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("settings.ini"), bytes)) << "cannot write " << PathOf("settings.ini");
}

AppProcess* GlintcatcherApp::Launch(const std::string& exeGiven, const std::string& commandLine,
                                    const std::string& startFolder) {
    processes.push_back(std::make_unique<AppProcess>());
    AppProcess* process = processes.back().get();
    const std::string exe = exeGiven.empty() ? GlintcatcherExe() : exeGiven;
    if (!process->Launch(exe, startFolder.empty() ? Folder() : startFolder, commandLine)) {
        const DWORD error = GetLastError();
        ADD_FAILURE() << "cannot start " << exe << " (error " << error << ": " << gctest::SystemMessage(error) << ")";
    }
    return process;
}

bool GlintcatcherApp::Start(const std::string& exe, const std::string& commandLine,
                            const std::string& startFolder) {
    KeepAWindowInFront();
    for (auto& process : processes) {
        if (!process->IsRunning()) continue;
        ADD_FAILURE() << "Start() is for the first process; use Launch() for further ones";
        return false;
    }
    for (auto& process : processes) {
        ::testing::AssertionResult gone = process->WaitUntilWindowsGone();
        if (gone) continue;
        ADD_FAILURE() << "before the start: " << gone.message();
        return false;
    }
    processes.clear();
    AppProcess* process = Launch(exe, commandLine, startFolder);
    if (!process->Handle()) return false;
    if (process->WaitUntilReady()) return true;
    if (!process->IsRunning())
        ADD_FAILURE() << "glintcatcher.exe ended during start-up with exit code " << process->WaitForExit(0);
    else if (!process->MainWindow())
        ADD_FAILURE() << "glintcatcher.exe runs but shows no GC_Window after " << startTimeout << " ms";
    else
        ADD_FAILURE() << "glintcatcher.exe has its GC_Window but did not become idle in its message loop";
    return false;
}

std::string GlintcatcherApp::CopyOfProgram(const std::string& subfolder) {
    const std::string folder = PathOf(subfolder);
    const std::string exe = folder + "\\glintcatcher.exe";
    if (!CreateDirectoryA(folder.c_str(), nullptr) || !CopyFileA(GlintcatcherExe().c_str(), exe.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << GlintcatcherExe() << " to " << exe << " (error " << GetLastError() << ")";
        return std::string();
    }
    return exe;
}

void GlintcatcherApp::SendTrayMouse(UINT mouseMessage, POINT at) {
    SendTrayMouseTo(Window(), mouseMessage, at);
}

HWND GlintcatcherApp::OpenTrayMenu(POINT at) {
    KeepAWindowInFront();
    // The pointer where the click is, as after a real one.
    SetCursorPos(at.x, at.y);
    SendTrayMouse(WM_RBUTTONDOWN, at);
    HWND popup = WaitForPopupMenu(App().Id());
    if (!popup) ADD_FAILURE() << "a right button on the tray icon opened no popup menu (#32768) of the program";
    return popup;
}

bool GlintcatcherApp::ChooseTrayItem(const std::string& text) {
    std::vector<MenuEntry> tray = ProgramMenu(134, 0);
    for (size_t i = 0; i < tray.size(); ++i) {
        if (tray[i].separator || tray[i].text != text) continue;
        if (!OpenTrayMenu()) return false;
        ChooseByKeyboard(tray, i);
        return WaitForNoPopupMenu(App().Id());
    }
    ADD_FAILURE() << "the tray menu has no item \"" << text << "\": " << Describe(tray);
    return false;
}

HWND GlintcatcherApp::OpenSettingsDialog() {
    if (!ChooseTrayItem("Настройка")) return nullptr;
    HWND dialog = WaitForDialog(App().Id(), "Настройки:");
    if (!dialog) ADD_FAILURE() << "\"Настройка\" opened no visible dialog \"Настройки:\"";
    return dialog;
}

long GlintcatcherApp::ExitThroughTrayMenu(POINT at) {
    std::vector<MenuEntry> tray = ProgramMenu(134, 0);
    if (tray.empty() || tray.back().text != "Выход") {
        ADD_FAILURE() << "the tray menu's last item is not \"Выход\": " << Describe(tray);
        return -1;
    }
    if (!OpenTrayMenu(at)) return -1;
    ChooseByKeyboard(tray, tray.size() - 1);
    long code = App().WaitForExit();
    if (code != -1) return code;
    // What is on the screen, and whether the end is slow or stuck; a failure either way.
    std::string seen = ProcessWindows(App().Id(), "#32768", true).empty() ? "its tray menu closed" : "its tray menu open";
    for (HWND window : ProcessWindows(App().Id(), nullptr, true))
        if (ClassOf(window) != "#32768") seen += ", a visible " + ClassOf(window) + " \"" + TextOf(window) + "\"";
    const DWORD more = 3 * waitTimeout;
    const DWORD start = GetTickCount();
    code = App().WaitForExit(more);
    ADD_FAILURE() << "the program still runs " << waitTimeout << " ms after \"Выход\" (" << seen << "); "
                  << (code == -1 ? "it still ran " + std::to_string(more) + " ms later"
                                 : "it ended " + std::to_string(GetTickCount() - start) + " ms later, exit code " +
                                       std::to_string(code));
    return -1;
}

}  // namespace gce2e
