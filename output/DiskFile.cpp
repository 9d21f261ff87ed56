#include "output/DiskFile.h"

#include "platform/SameLetters.h"

#include <cstring>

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
            if (SameAsciiLetters(part, device, 3)) return true;
        return false;
    }
    if (length == 4 && part[3] >= '1' && part[3] <= '9')
        return SameAsciiLetters(part, "COM", 3) || SameAsciiLetters(part, "LPT", 3);
    return false;
}

bool NamesStream(const char* fileName) {
    if (!fileName) return false;
    const char* name = fileName;
    if (std::strncmp(name, "\\\\?\\", 4) == 0) name += 4;
    const bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':';
    return std::strchr(drive ? name + 2 : name, ':') != nullptr;
}

namespace {

bool MarkForDeletion(HANDLE file, bool deleteOnClose) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = deleteOnClose ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

}  // namespace

HANDLE CreatePictureFile(const char* fileName, DWORD disposition) {
    if (NamesDevice(fileName)) {
        SetLastError(notDiskFileError);
        return INVALID_HANDLE_VALUE;
    }
    if (NamesStream(fileName)) {
        SetLastError(streamNameError);
        return INVALID_HANDLE_VALUE;
    }
    // DELETE for the mark; others may read, but nobody may delete or rename the name
    // from under the save.
    HANDLE file = CreateFileA(fileName, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    // At once: the platform has no way to create a file marked so and take the mark
    // back later, so this is the one moment a killed process could leave it empty.
    MarkForDeletion(file, true);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(notDiskFileError);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return file;
}

bool KeepPictureFile(HANDLE file) {
    if (MarkForDeletion(file, false)) return true;
    const DWORD error = GetLastError();
    // A file system without the mark never had it set: nothing to take back.
    FILE_STANDARD_INFO standard = {};
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && !standard.DeletePending)
        return true;
    SetLastError(error);
    return false;
}

void DiscardPictureFile(HANDLE file, const char* fileName) {
    const DWORD error = GetLastError();
    const bool marked = MarkForDeletion(file, true);
    CloseHandle(file);
    if (!marked && fileName) DeleteFileA(fileName);
    SetLastError(error);
}
