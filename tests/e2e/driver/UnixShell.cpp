#include "driver/Driver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gce2e {

int RunUnixShell(const std::string& commands, DWORD timeout) {
    // As for xdotool: Wine gives no waitable handle for a Unix process, so the shell
    // leaves its exit status in a mark file in /tmp, found through drive Z:.
    static LONG sequence = 0;
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    char mark[128];
    std::snprintf(mark, sizeof mark, "/tmp/gc-shell-%lu-%ld-%llx", GetCurrentProcessId(),
                  InterlockedIncrement(&sequence), static_cast<unsigned long long>(now.QuadPart));
    std::string windowsMark = std::string("Z:") + mark;
    for (char& c : windowsMark)
        if (c == '/') c = '\\';
    const std::string partial = std::string(mark) + ".part";
    std::string commandLine = "sh -c \"(" + commands + ") >/dev/null 2>&1; echo $? >" + partial + "; mv " + partial +
                              " " + mark + "\"";
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA("Z:\\bin\\sh", writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return -1;
    gctest::CloseProcessHandles(info);
    if (!WaitFor("the shell's exit status", timeout, [&] { return gctest::FileExists(windowsMark); }, 10)) return -1;
    const std::string status = ReadBytes(windowsMark);
    DeleteFileA(windowsMark.c_str());
    return status.empty() ? -1 : std::atoi(status.c_str());
}

}  // namespace gce2e
