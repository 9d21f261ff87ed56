#include "output/DiskFile.h"

#include "platform/PathParts.h"
#include "platform/SameLetters.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr size_t none = size_t(-1);

// Whether a part of a path (up to `end`) is a reserved device name, whatever follows its
// first dot: the system opens the device for it.
bool IsDeviceName(const char* part, const char* end) {
    // The system ignores what follows the first dot, and spaces in front of it.
    size_t length = 0;
    while (part + length < end && part[length] != '.') ++length;
    while (length > 0 && part[length - 1] == ' ') --length;

    static const char* const plain[] = {"NUL", "CON", "PRN", "AUX"};
    if (length == 3) {
        for (const char* device : plain)
            if (SameAsciiLetters(part, device, 3)) return true;
        return false;
    }
    if (length == 4 && part[3] >= '1' && part[3] <= '9')
        return SameAsciiLetters(part, "COM", 3) || SameAsciiLetters(part, "LPT", 3);
    // The console's input and output.
    if (length == 6) return SameAsciiLetters(part, "CONIN$", 6);
    if (length == 7) return SameAsciiLetters(part, "CONOUT$", 7);
    return false;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The text up to the next backslash (or the end) is `name`, in any case.
bool PartIs(const std::string& text, size_t at, const char* name) {
    const size_t end = (std::min)(text.find('\\', at), text.size());
    const size_t length = std::strlen(name);
    return end - at == length && SameAsciiLetters(text.c_str() + at, name, length);
}

// Whether the path, its separators all as backslashes, names something else than a
// file in a disk's file namespace by its prefix: the device namespace "\\.\", a "\\?\"
// or "\??\" path that is no drive's (GLOBALROOT, a pipe, a volume's device itself), a
// share that is the pipes' or the mailslots' of a server.
bool OutsideDiskPrefix(const std::string& path) {
    if (path.compare(0, 3, "\\\\.") == 0 && (path.size() == 3 || path[3] == '\\')) return true;
    size_t unc = none;  // where the server's name begins
    if (path.compare(0, 4, "\\\\?\\") == 0 || path.compare(0, 4, "\\??\\") == 0) {
        const size_t at = 4;
        if (path.size() > at + 2 && IsLetter(path[at]) && path[at + 1] == ':' && path[at + 2] == '\\') return false;
        if (path.size() > at + 7 && SameAsciiLetters(path.c_str() + at, "Volume{", 7)) return false;
        if (!PartIs(path, at, "UNC")) return true;
        unc = at + 4;
    } else if (path.compare(0, 2, "\\\\") == 0) {
        unc = 2;
    }
    if (unc == none || unc > path.size()) return false;
    const size_t share = path.find('\\', unc);
    if (share == std::string::npos) return false;
    return PartIs(path, share + 1, "pipe") || PartIs(path, share + 1, "mailslot") || PartIs(path, share + 1, "IPC$");
}

}  // namespace

bool NamesDevice(const char* fileName) {
    if (!fileName) return false;
    const char* part = LastPartOf(fileName);
    return IsDeviceName(part, part + std::strlen(part));
}

bool NamesNoDiskFile(const char* fileName) {
    if (!fileName) return false;
    std::string path = fileName;
    for (char& c : path)
        if (c == '/') c = '\\';
    if (OutsideDiskPrefix(path)) return true;
    // A device's name as a folder is the device too, when the folder is made.
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find_first_of("\\:", at);
        if (end == std::string::npos) end = path.size();
        if (IsDeviceName(path.c_str() + at, path.c_str() + end)) return true;
        at = end + 1;
    }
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
// marked from its creation, so nothing of it stays, a kill included.
bool FolderTakesMarkBack(const char* fileName, MarkBackAnswer* kept) {
    // The folder as the name gives it, up to its last separator (with a drive's colon):
    // the scratch name then lies where the picture will, whatever the current folder.
    const std::string folder(fileName, FolderLengthOf(fileName));
    const std::string key = folder.empty() ? std::string(".") : folder;
    if (kept && key == kept->folder) return kept->takesMarkBack;
    const std::string scratch = folder + "~glintcatcher-mark.tmp";
    const FileHandle file(CreateFileA(scratch.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    // No answer (no such folder yet, no right to write, another instance asking): the
    // usual way, and the question again next time.
    if (!file) return false;
    const bool answer = SetDeleteOnClose(file.Get(), true);
    if (kept) *kept = MarkBackAnswer{key, answer};
    return answer;
}

}  // namespace

FileHandle CreatePictureFile(const char* fileName, DWORD disposition, bool* markedAtCreation,
                             MarkBackAnswer* folderAnswer) {
    *markedAtCreation = false;
    // Before anything is opened: opening a pipe connects to its server.
    if (NamesNoDiskFile(fileName)) {
        SetLastError(notDiskFileError);
        return FileHandle();
    }
    if (NamesStream(fileName)) {
        SetLastError(streamNameError);
        return FileHandle();
    }
    FileHandle file;
    if (disposition == CREATE_NEW && FolderTakesMarkBack(fileName, folderAnswer)) {
        file.Reset(OpenForPicture(fileName, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE));
        if (!file) return file;
        *markedAtCreation = true;
    } else {
        file.Reset(OpenForPicture(fileName, disposition, 0));
        if (!file) return file;
        // At once: between these two calls a killed process leaves the name empty.
        MarkForDeletion(file.Get(), true);
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        file.Reset();
        SetLastError(notDiskFileError);
        *markedAtCreation = false;
        return file;
    }
    SetLastError(ERROR_SUCCESS);
    return file;
}

namespace {

// False, with the last error set, when the mark could not be taken back.
bool TakeMarkBack(HANDLE file, bool markedAtCreation) {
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

}  // namespace

bool KeepPictureFile(FileHandle file, bool markedAtCreation, const char* fileName) {
    if (TakeMarkBack(file.Get(), markedAtCreation) && file.Close()) return true;
    // After a failed close the handle is gone already: the file goes by its name.
    DiscardPictureFile(std::move(file), fileName);
    return false;
}

void DiscardPictureFile(FileHandle file, const char* fileName) {
    const DWORD error = GetLastError();
    const bool marked = file && MarkForDeletion(file.Get(), true);
    file.Reset();
    if (!marked && fileName) DeleteFileA(fileName);
    SetLastError(error);
}
