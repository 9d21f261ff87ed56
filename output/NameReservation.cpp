#include "output/NameReservation.h"

#include "output/DiskFile.h"

#include <cstdio>
#include <cstring>

namespace {

// Far more names than a folder holds in practice; past that the save fails.
constexpr int maxAttempts = 100000;

bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

ReservedName NotReserved(const char* name) {
    return ReservedName(name, INVALID_HANDLE_VALUE);
}

// Where " (n)" goes: before the format name, or before the dot in front of it.
size_t SuffixPosition(const char* name, unsigned char format) {
    size_t length = std::strlen(name);
    if (format > 3 || length < 3) return length;
    size_t position = length - 3;
    if (position > 0 && name[position - 1] == '.') --position;
    return position;
}

// Every candidate taken: the name that was tried last is the one the failure names.
ReservedName ReserveNumbered(char* name, unsigned char format) {
    char candidate[MAX_PATH];
    size_t position = SuffixPosition(name, format);
    for (int n = 2; n < maxAttempts; ++n) {
        int written = std::snprintf(candidate, sizeof candidate, "%.*s (%d)%s", int(position), name, n,
                                    name + position);
        if (written < 0 || size_t(written) >= sizeof candidate) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return NotReserved(name);
        }
        HANDLE file = CreatePictureFile(candidate, CREATE_NEW);
        DWORD error = GetLastError();
        bool last = file != INVALID_HANDLE_VALUE || !IsTaken(error) || n + 1 == maxAttempts;
        if (!last) continue;
        std::memcpy(name, candidate, size_t(written) + 1);
        if (file == INVALID_HANDLE_VALUE) SetLastError(error);
        return ReservedName(name, file);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return NotReserved(name);
}

template <typename MakeName>
ReservedName ReserveCounted(SavePath& path, MakeName makeName, bool countedName) {
    const char* name = nullptr;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        if (countedName && *path.counter == lastCounterValue) {
            ReservedName atEnd = NotReserved(nullptr);
            atEnd.counterAtEnd = true;
            return atEnd;
        }
        name = makeName();
        if (!name) return NotReserved(nullptr);
        HANDLE file = CreatePictureFile(name, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE) return ReservedName(name, file);
        if (!IsTaken(GetLastError())) return NotReserved(name);
        if (!countedName) return ReserveNumbered(path.outputName, *path.format);
        ++*path.counter;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return NotReserved(name);
}

}  // namespace

ReservedName& ReservedName::operator=(ReservedName&& other) {
    if (this != &other) {
        Discard();
        name = other.name;
        file = other.file;
        counterAtEnd = other.counterAtEnd;
        other.file = INVALID_HANDLE_VALUE;
    }
    return *this;
}

bool ReservedName::Keep() {
    if (file == INVALID_HANDLE_VALUE) return true;
    if (!KeepPictureFile(file)) {
        Discard();
        return false;
    }
    BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (closed) return true;
    // The system may report a failed write only when the file is closed: the file is
    // no picture then.
    const DWORD error = GetLastError();
    DeleteFileA(name);
    SetLastError(error);
    return false;
}

void ReservedName::Discard() {
    if (file == INVALID_HANDLE_VALUE) return;
    DiscardPictureFile(file, name);
    file = INVALID_HANDLE_VALUE;
}

ReservedName ReserveUsualName(SavePath& path) {
    return ReserveCounted(path, [&path] { return path.MakeFileName(); }, path.UsesCounter());
}

ReservedName ReserveFloppyName(SavePath& path) {
    return ReserveCounted(path, [&path] { return path.MakeFloppyName(); }, true);
}
