// Small helpers shared by the unit and end-to-end tests.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gctest {

// A fresh, empty folder below %TEMP% (or the current directory), removed with its
// contents when the object goes out of scope.
class ScratchDir {
public:
    explicit ScratchDir(const char* tag = "gc");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "\\" + name; }

private:
    std::string path;
};

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);

// Closes what CreateProcess returned, each handle only when it names that very process
// or thread. For a Unix program (Z:\bin\sh) Wine reports success with no process handle
// and leaves stale stack bytes in hThread, which can be any handle we hold: closing it
// once took the thread's desktop, and from then on SendInput and SetForegroundWindow
// failed.
void CloseProcessHandles(const PROCESS_INFORMATION& info);

// Pixels as 0x00RRGGBB, rows top-down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
    uint32_t At(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

Pixels BitmapPixels(HBITMAP bitmap);
Pixels ScreenPixels(int x, int y, int width, int height);
// Loads an image file through GDI+ (an independent decoder) into pixels.
bool LoadImagePixels(const std::string& path, Pixels* out);

// The first difference between two pixel grids as text, or "" when they are equal.
std::string ComparePixels(const Pixels& expected, const Pixels& actual);

// The system's message text for an error code, as FormatMessageA gives it in the user's
// language; "" when there is none.
std::string SystemMessage(DWORD code);

// Lets the window manager and the X server settle after windows change.
void PumpMessagesFor(DWORD milliseconds);

// How often WaitFor looks, unless told otherwise: most conditions are cheap looks at
// windows, files and pixels.
constexpr DWORD waitInterval = 20;
// Checks the condition every interval milliseconds until it holds, at most for the
// timeout. On giving up the result names what was waited for, so that a caller can say
//     ASSERT_TRUE(WaitFor("the dialog to close", 10000, [&] { return !IsWindow(dialog); }));
// and a caller for whom a timeout is no failure simply tests it as a bool. The one
// polling loop of the tests: a wait of its own goes through it.
::testing::AssertionResult WaitFor(const std::string& description, DWORD timeout,
                                   const std::function<bool()>& condition, DWORD interval = waitInterval);

// Code page 1251 text (the program's own, as the tests' sources give it) as UTF-16, little
// or big endian, with its mark: a file as Notepad's "Unicode" saves it.
std::string Utf16Of(const std::string& codePage, bool bigEndian);

}  // namespace gctest
