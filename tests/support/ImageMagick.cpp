#include "support/ImageMagick.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace gctest {
namespace {

using UnixName = char* (CDECL*)(const WCHAR*);

UnixName WineUnixName() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                  : nullptr;
}

// The name the tool reads: the Unix path under Wine, the name itself on Windows.
std::string ToolName(const std::string& path) {
    UnixName unixName = WineUnixName();
    if (!unixName) return path;
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return std::string();
    char* converted = unixName(wide);
    if (!converted) return std::string();
    std::string result = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// Runs one tool ("convert", "identify", "pngcheck") with its output into a file and
// returns that file's bytes, and whether the tool's exit status was 0. A Unix program's
// process handle under Wine says nothing of its end, so the shell writes the tool's exit
// status into a file last, by renaming.
bool RunToolStatus(const char* tool, const std::string& arguments, std::vector<unsigned char>* output) {
    ScratchDir dir("gc-magick");
    const std::string result = dir / "out.bin", status = dir / "status";
    std::string command;
    if (WineUnixName()) {
        const std::string r = ToolName(result), s = ToolName(status);
        command = "Z:\\bin\\sh -c \"" + std::string(tool) + " " + arguments + " > '" + r +
                  "'; echo $? > '" + s + ".tmp'; mv '" + s + ".tmp' '" + s + "'\"";
    } else {
        const std::string program = std::strcmp(tool, "pngcheck") == 0 ? "" : "magick ";
        command = "cmd.exe /c " + program + std::string(tool) + " " + arguments + " > \"" + result +
                  "\" && echo 0 > \"" + status + "\"";
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    // Under Wine there is no handle to wait on; the status file tells the end.
    if (process.hProcess && process.dwProcessId && GetProcessId(process.hProcess) == process.dwProcessId)
        WaitForSingleObject(process.hProcess, 60000);
    CloseProcessHandles(process);
    for (int i = 0; i < 3000 && !FileExists(status); ++i) Sleep(20);
    const std::vector<unsigned char> code = ReadFileBytes(status);
    *output = ReadFileBytes(result);
    return !code.empty() && code[0] == '0';
}

// The same, for a tool that must succeed and say something.
bool RunTool(const char* tool, const std::string& arguments, std::vector<unsigned char>* output) {
    return RunToolStatus(tool, arguments, output) && !output->empty();
}

// One argument for the tool's command line: in single quotes for the Unix shell, in
// double quotes for cmd.exe.
std::string Quoted(const std::string& text) {
    return WineUnixName() ? "'" + text + "'" : "\"" + text + "\"";
}

// The first frame of a picture file, as the tools name it.
std::string FirstFrame(const std::string& path) {
    return Quoted(ToolName(path) + "[0]");
}

}  // namespace

bool DecodeWithImageMagick(const std::string& path, Pixels* out) {
    std::vector<unsigned char> ppm;
    if (!RunTool("convert", FirstFrame(path) + " -depth 8 ppm:-", &ppm)) return false;
    // P6 <width> <height> <max>, one whitespace byte, then R, G, B per pixel.
    int width = 0, height = 0, maximum = 0, used = 0;
    std::string head(ppm.begin(), ppm.begin() + (ppm.size() < 64 ? ppm.size() : 64));
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &used) != 3 ||
        maximum != 255 || width <= 0 || height <= 0) {
        return false;
    }
    const size_t start = size_t(used) + 1;
    const size_t count = size_t(width) * size_t(height);
    if (ppm.size() < start + 3 * count) return false;
    out->width = width;
    out->height = height;
    out->data.resize(count);
    const unsigned char* p = ppm.data() + start;
    for (size_t i = 0; i < count; ++i, p += 3) {
        out->data[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return true;
}

std::string IdentifyWithImageMagick(const std::string& path, const std::string& format) {
    std::vector<unsigned char> text;
    if (!RunTool("identify", "-format " + Quoted(format) + " " + FirstFrame(path), &text)) return "";
    return std::string(text.begin(), text.end());
}

std::string CheckWithPngcheck(const std::string& path) {
    std::vector<unsigned char> text;
    // The exit status is the verdict; the report says why.
    if (RunToolStatus("pngcheck", Quoted(ToolName(path)), &text)) return "";
    return "pngcheck: " + std::string(text.begin(), text.end());
}

}  // namespace gctest
