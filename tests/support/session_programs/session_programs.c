/* Names the programs that run in the Wine session besides the platform's own processes
 * (services, devices, the desktop's explorer and their kind), one a line. Exit code 0
 * when there are none, 1 when there are, 2 when the processes cannot be listed.
 * It never brings up a desktop: when the session's desktop has closed, a program that
 * asked for the desktop window would start a new one. */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>

/* The session's own processes; explorer.exe only as the desktop's, since the user may
 * have a file manager of the same name open. */
static const char* const platformPrograms[] = {
    "services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe", "conhost.exe",
    "winemenubuilder.exe", "start.exe", "wineboot.exe", "explorer.exe",
};

static int IsPlatformProgram(const PROCESSENTRY32* process, DWORD desktop) {
    size_t i;
    for (i = 0; i < sizeof platformPrograms / sizeof platformPrograms[0]; ++i) {
        if (lstrcmpiA(process->szExeFile, platformPrograms[i]) != 0) continue;
        return lstrcmpiA(process->szExeFile, "explorer.exe") != 0 || process->th32ProcessID == desktop;
    }
    return 0;
}

/* The process of the desktop window; asked only while an explorer runs, which then is
 * the desktop or a window of it. */
static DWORD DesktopProcess(void) {
    typedef HWND(WINAPI * DesktopWindowCall)(void);
    typedef DWORD(WINAPI * WindowProcessCall)(HWND, LPDWORD);
    DWORD desktop = 0;
    HMODULE user = LoadLibraryA("user32.dll");
    DesktopWindowCall desktopWindow = user ? (DesktopWindowCall)(void*)GetProcAddress(user, "GetDesktopWindow") : NULL;
    WindowProcessCall windowProcess =
        user ? (WindowProcessCall)(void*)GetProcAddress(user, "GetWindowThreadProcessId") : NULL;
    if (desktopWindow && windowProcess) windowProcess(desktopWindow(), &desktop);
    return desktop;
}

static int ExplorerRuns(HANDLE snapshot) {
    PROCESSENTRY32 process;
    BOOL more;
    process.dwSize = sizeof process;
    for (more = Process32First(snapshot, &process); more; more = Process32Next(snapshot, &process))
        if (lstrcmpiA(process.szExeFile, "explorer.exe") == 0) return 1;
    return 0;
}

int main(void) {
    DWORD desktop = 0;
    HANDLE snapshot;
    PROCESSENTRY32 process;
    BOOL more;
    int others = 0;
    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 2;
    if (ExplorerRuns(snapshot)) desktop = DesktopProcess();
    process.dwSize = sizeof process;
    for (more = Process32First(snapshot, &process); more; more = Process32Next(snapshot, &process)) {
        if (process.th32ProcessID == GetCurrentProcessId() || IsPlatformProgram(&process, desktop)) continue;
        printf("%s\n", process.szExeFile);
        ++others;
    }
    CloseHandle(snapshot);
    return others ? 1 : 0;
}
