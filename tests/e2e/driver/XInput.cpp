#include "driver/Driver.h"

#include <cstdio>
#include <string>

namespace gce2e {

bool UnixCommand(const std::string& command) {
    // Wine gives no waitable handle for a Unix process: the shell leaves a mark in /tmp
    // when xdotool is done, and the mark's Windows name is found through drive Z:.
    // Process ids repeat in every new prefix and /tmp is shared by all sessions on the
    // machine, so the clock makes the name unique.
    static LONG sequence = 0;
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    char mark[128];
    std::snprintf(mark, sizeof mark, "/tmp/gc-xdotool-%lu-%ld-%llx", GetCurrentProcessId(),
                  InterlockedIncrement(&sequence), static_cast<unsigned long long>(now.QuadPart));
    std::string windowsMark = std::string("Z:") + mark;
    for (char& c : windowsMark)
        if (c == '/') c = '\\';
    std::string commandLine = "sh -c \"" + command + "; touch " + mark + "\"";
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA("Z:\\bin\\sh", writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        ADD_FAILURE() << "cannot start /bin/sh for " << command << " (error " << GetLastError() << ")";
        return false;
    }
    gctest::CloseProcessHandles(info);
    DWORD start = GetTickCount();
    while (!gctest::FileExists(windowsMark)) {
        if (GetTickCount() - start > waitTimeout) {
            ADD_FAILURE() << command << " did not finish";
            return false;
        }
        Sleep(10);
    }
    DeleteFileA(windowsMark.c_str());
    // Lets the desktop deliver the events before the next step looks at the result.
    Sleep(50);
    return true;
}

bool Xdotool(const std::string& arguments) {
    return UnixCommand("xdotool " + arguments);
}

POINT XRootOrigin() {
    return POINT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

bool XMoveTo(POINT at) {
    const POINT origin = XRootOrigin();
    if (!Xdotool("mousemove " + std::to_string(at.x - origin.x) + " " + std::to_string(at.y - origin.y)))
        return false;
    DWORD start = GetTickCount();
    for (;;) {
        POINT now = {};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y) return true;
        if (GetTickCount() - start > waitTimeout) {
            ADD_FAILURE() << "the pointer is at " << now.x << "," << now.y << ", not at " << at.x << "," << at.y;
            return false;
        }
        Sleep(10);
    }
}

bool XButton(int button, bool down) {
    return Xdotool(std::string(down ? "mousedown " : "mouseup ") + std::to_string(button));
}

bool XClickAt(POINT at, int button) {
    return XMoveTo(at) && Xdotool("click " + std::to_string(button));
}

}  // namespace gce2e
