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

// FileDispositionInfoEx and its flags (Windows 10 1709), spelt out: not every SDK
// declares them for the Windows 10 target.
constexpr auto dispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD dispositionDelete = 0x1;
constexpr DWORD dispositionOnClose = 0x8;

// Sets or clears the delete-on-close state a handle was created with.
bool SetDeleteOnClose(HANDLE file, bool deleteOnClose) {
    DWORD flags = dispositionOnClose | (deleteOnClose ? dispositionDelete : 0);
    return SetFileInformationByHandle(file, dispositionInfoEx, &flags, sizeof flags) != FALSE;
}

HANDLE OpenForPicture(const char* fileName, DWORD disposition, DWORD flags) {
    // DELETE for the mark; others may read, but nobody may delete or rename the name
    // from under the save.
    return CreateFileA(fileName, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A new name created already marked, when this file system can take that mark back
// (asking it to set the mark once more tells). Where it cannot, the empty file goes
// with its handle, and the name is to be created the usual way: INVALID_HANDLE_VALUE,
// `taken` false. `taken`: the name exists already.
HANDLE CreateMarkedAtOnce(const char* fileName, bool* taken) {
    HANDLE file = OpenForPicture(fileName, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    const DWORD error = GetLastError();
    *taken = file == INVALID_HANDLE_VALUE && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
    if (file == INVALID_HANDLE_VALUE || SetDeleteOnClose(file, true)) {
        SetLastError(error);
        return file;
    }
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE CreatePictureFile(const char* fileName, DWORD disposition, bool* markedAtCreation) {
    *markedAtCreation = false;
    if (NamesDevice(fileName)) {
        SetLastError(notDiskFileError);
        return INVALID_HANDLE_VALUE;
    }
    if (NamesStream(fileName)) {
        SetLastError(streamNameError);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    if (disposition == CREATE_NEW) {
        bool taken = false;
        file = CreateMarkedAtOnce(fileName, &taken);
        if (taken) return INVALID_HANDLE_VALUE;
        *markedAtCreation = file != INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) {
        file = OpenForPicture(fileName, disposition, 0);
        if (file == INVALID_HANDLE_VALUE) return file;
        // At once: between these two calls a killed process leaves the name empty.
        MarkForDeletion(file, true);
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(notDiskFileError);
        *markedAtCreation = false;
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return file;
}

bool KeepPictureFile(HANDLE file, bool markedAtCreation) {
    if (markedAtCreation) return SetDeleteOnClose(file, false);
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
