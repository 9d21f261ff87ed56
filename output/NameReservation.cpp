#include "output/NameReservation.h"

#include "output/DiskFile.h"

namespace {

// Far more names than a folder holds in practice; past that the save fails.
constexpr int maxAttempts = 100000;

bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

ReservedName NotReserved(const char* name) {
    return ReservedName(name, INVALID_HANDLE_VALUE);
}

// Every candidate taken: the name that was tried last is the one the failure names.
// `name` is the path's last name, the one that was taken.
ReservedName ReserveNumbered(SavePath& path, const char* name, unsigned char format) {
    for (int n = 2; n < maxAttempts; ++n) {
        const char* candidate = path.MakeNumberedName(n, format);
        if (!candidate) return NotReserved(name);
        bool marked = false;
        HANDLE file = CreatePictureFile(candidate, CREATE_NEW, &marked);
        DWORD error = GetLastError();
        bool last = file != INVALID_HANDLE_VALUE || !IsTaken(error) || n + 1 == maxAttempts;
        if (!last) continue;
        if (file == INVALID_HANDLE_VALUE) SetLastError(error);
        return ReservedName(candidate, file, marked);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return NotReserved(name);
}

template <typename MakeName>
ReservedName ReserveCounted(SavePath& path, int& counter, unsigned char format, MakeName makeName,
                            bool countedName) {
    const char* name = nullptr;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        if (countedName && counter == lastCounterValue) {
            ReservedName atEnd = NotReserved(nullptr);
            atEnd.counterAtEnd = true;
            return atEnd;
        }
        name = makeName();
        if (!name) return NotReserved(nullptr);
        bool marked = false;
        HANDLE file = CreatePictureFile(name, CREATE_NEW, &marked);
        if (file != INVALID_HANDLE_VALUE) return ReservedName(name, file, marked);
        if (!IsTaken(GetLastError())) return NotReserved(name);
        if (!countedName) return ReserveNumbered(path, name, format);
        ++counter;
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
        markedAtCreation = other.markedAtCreation;
        counterAtEnd = other.counterAtEnd;
        other.file = INVALID_HANDLE_VALUE;
    }
    return *this;
}

bool ReservedName::Keep() {
    if (file == INVALID_HANDLE_VALUE) return true;
    if (!KeepPictureFile(file, markedAtCreation)) {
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

ReservedName ReserveUsualName(SavePath& path, int& counter, unsigned char format) {
    return ReserveCounted(
        path, counter, format, [&] { return path.MakeFileName(counter, format); }, path.UsesCounter());
}

ReservedName ReserveFloppyName(SavePath& path, int& counter, unsigned char format) {
    return ReserveCounted(
        path, counter, format, [&] { return path.MakeFloppyName(counter, format); }, true);
}
