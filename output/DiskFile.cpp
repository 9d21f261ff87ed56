#include "output/DiskFile.h"

#include "platform/PathParts.h"
#include "platform/SameLetters.h"

#include <cstring>
#include <string>

bool NamesDevice(const char* fileName) {
    if (!fileName) return false;
    const char* part = LastPartOf(fileName);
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

// Whether the file system of the name's folder can take a delete-on-close state back.
// Asked of a scratch name of its own, never of the picture's: an indexer that opened the
// picture's name in between would hold a file that is then deleted. The scratch file is
// marked from its creation, so nothing of it stays, a kill included. The answer for the
// last folder asked about is kept (names are reserved on one thread).
bool FolderTakesMarkBack(const char* fileName) {
    static std::string lastFolder;
    static bool lastAnswer = false;
    // The folder as the name gives it, up to its last separator (with a drive's colon):
    // the scratch name then lies where the picture will, whatever the current folder.
    const std::string folder(fileName, FolderLengthOf(fileName));
    const std::string key = folder.empty() ? std::string(".") : folder;
    if (key == lastFolder) return lastAnswer;
    const std::string scratch = folder + "~glintcatcher-mark.tmp";
    HANDLE file = CreateFileA(scratch.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // No answer (no such folder yet, no right to write, another instance asking): the
    // usual way, and the question again next time.
    if (file == INVALID_HANDLE_VALUE) return false;
    lastAnswer = SetDeleteOnClose(file, true);
    lastFolder = key;
    CloseHandle(file);
    return lastAnswer;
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
    if (disposition == CREATE_NEW && FolderTakesMarkBack(fileName)) {
        file = OpenForPicture(fileName, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
        if (file == INVALID_HANDLE_VALUE) return file;
        *markedAtCreation = true;
    } else {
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
