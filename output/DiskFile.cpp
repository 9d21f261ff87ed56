#include "output/DiskFile.h"

#include <cstring>

namespace {

bool SameLetters(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool NamesDevice(const char* fileName) {
    if (!fileName) return false;
    const char* part = fileName;
    for (const char* p = fileName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
    // The system ignores what follows the first dot, and spaces in front of it.
    size_t length = 0;
    while (part[length] && part[length] != '.') ++length;
    while (length > 0 && part[length - 1] == ' ') --length;

    static const char* const plain[] = {"NUL", "CON", "PRN", "AUX"};
    if (length == 3) {
        for (const char* device : plain)
            if (SameLetters(part, device, 3)) return true;
        return false;
    }
    if (length == 4 && part[3] >= '1' && part[3] <= '9')
        return SameLetters(part, "COM", 3) || SameLetters(part, "LPT", 3);
    return false;
}

HANDLE CreatePictureFile(const char* fileName, DWORD disposition) {
    if (NamesDevice(fileName)) {
        SetLastError(notDiskFileError);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(notDiskFileError);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}
