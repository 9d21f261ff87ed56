#include "support/TestSupport.h"

#include <gdiplus.h>
#include <cstdio>

namespace gctest {

ScratchDir::ScratchDir(const char* tag) {
    char base[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, base);
    if (n == 0 || n >= MAX_PATH) lstrcpyA(base, ".\\");
    static LONG sequence = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s%s-%lu-%ld", base, tag, GetCurrentProcessId(),
                      InterlockedIncrement(&sequence));
        if (CreateDirectoryA(name, nullptr)) {
            path = name;
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    if (!path.empty()) RemoveTree(path);
}

void CloseProcessHandles(const PROCESS_INFORMATION& info) {
    if (info.hThread && info.dwThreadId != 0 && GetThreadId(info.hThread) == info.dwThreadId)
        CloseHandle(info.hThread);
    if (info.hProcess && info.dwProcessId != 0 && GetProcessId(info.hProcess) == info.dwProcessId)
        CloseHandle(info.hProcess);
}

bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    // Sharing everything: a test that polls a file must not be the reader that keeps the
    // program from replacing it (the program asks for DELETE access to mark its files).
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(f, nullptr);
    bytes.resize(size);
    DWORD read = 0;
    if (size && !ReadFile(f, bytes.data(), size, &read, nullptr)) read = 0;
    bytes.resize(read);
    CloseHandle(f);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

static Pixels PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.data.assign(size_t(width) * size_t(height), 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (width > 0 && height > 0) GetDIBits(dc, bitmap, 0, UINT(height), p.data.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& v : p.data) v &= 0x00FFFFFF;
    return p;
}

Pixels BitmapPixels(HBITMAP bitmap) {
    BITMAP bm = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return Pixels();
    HDC dc = GetDC(nullptr);
    Pixels p = PixelsOf(dc, bitmap, bm.bmWidth, bm.bmHeight);
    ReleaseDC(nullptr, dc);
    return p;
}

Pixels ScreenPixels(int x, int y, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY | CAPTUREBLT);
    SelectObject(memory, old);
    Pixels p = PixelsOf(screen, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return p;
}

bool LoadImagePixels(const std::string& path, Pixels* out) {
    static ULONG_PTR token = 0;
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return false;
    Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromFile(wide);
    if (!image || image->GetLastStatus() != Gdiplus::Ok) {
        delete image;
        return false;
    }
    out->width = int(image->GetWidth());
    out->height = int(image->GetHeight());
    out->data.assign(size_t(out->width) * size_t(out->height), 0);
    for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
            Gdiplus::Color c;
            image->GetPixel(x, y, &c);
            out->data[size_t(y) * size_t(out->width) + size_t(x)] =
                (uint32_t(c.GetR()) << 16) | (uint32_t(c.GetG()) << 8) | c.GetB();
        }
    }
    delete image;
    return true;
}

std::string ComparePixels(const Pixels& expected, const Pixels& actual) {
    char text[160];
    if (expected.width != actual.width || expected.height != actual.height) {
        std::snprintf(text, sizeof text, "size: expected %dx%d, got %dx%d", expected.width,
                      expected.height, actual.width, actual.height);
        return text;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) != actual.At(x, y)) {
                std::snprintf(text, sizeof text, "pixel (%d,%d): expected %06X, got %06X", x, y,
                              unsigned(expected.At(x, y)), unsigned(actual.At(x, y)));
                return text;
            }
        }
    }
    return "";
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                             nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    return message;
}

void PumpMessagesFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

::testing::AssertionResult WaitFor(const std::string& description, DWORD timeout,
                                   const std::function<bool()>& condition, DWORD interval) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return ::testing::AssertionSuccess();
        if (GetTickCount() - start >= timeout) break;
        Sleep(interval);
    }
    return ::testing::AssertionFailure() << "waited " << timeout << " ms for " << description << ", in vain";
}

std::string Utf16Of(const std::string& codePage, bool bigEndian) {
    std::wstring wide(codePage.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(1251, 0, codePage.data(), int(codePage.size()), &wide[0],
                                           int(wide.size()))));
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t unit : wide) {
        const char high = char((unsigned(unit) >> 8) & 0xFF), low = char(unsigned(unit) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace gctest
