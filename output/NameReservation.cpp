#include "output/NameReservation.h"

#include "output/DiskFile.h"

#include <utility>

namespace {

// Far more names than a folder holds in practice; past that the save fails.
constexpr int maxAttempts = 100000;

bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

ReservedName NotReserved(const char* name) {
    return ReservedName(name, FileHandle());
}

// Every candidate taken: the name that was tried last is the one the failure names.
// `name` is the path's last name, the one that was taken.
ReservedName ReserveNumbered(SavePath& path, const char* name, unsigned char format) {
    for (int n = 2; n < maxAttempts; ++n) {
        const char* candidate = path.MakeNumberedName(n, format);
        if (!candidate) return NotReserved(name);
        bool marked = false;
        FileHandle file = CreatePictureFile(candidate, CREATE_NEW, &marked, &path.markBack);
        if (!file && IsTaken(GetLastError()) && n + 1 < maxAttempts) continue;
        return ReservedName(candidate, std::move(file), marked);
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
        FileHandle file = CreatePictureFile(name, CREATE_NEW, &marked, &path.markBack);
        if (file) return ReservedName(name, std::move(file), marked);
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
        markedAtCreation = other.markedAtCreation;
        counterAtEnd = other.counterAtEnd;
        file = std::move(other.file);
    }
    return *this;
}

bool ReservedName::Keep() {
    return !file || KeepPictureFile(std::move(file), markedAtCreation, name);
}

void ReservedName::Discard() {
    if (file) DiscardPictureFile(std::move(file), name);
}

ReservedName ReserveUsualName(SavePath& path, int& counter, unsigned char format) {
    return ReserveCounted(
        path, counter, format, [&] { return path.MakeFileName(counter, format); }, path.UsesCounter());
}

ReservedName ReserveFloppyName(SavePath& path, int& counter, unsigned char format) {
    return ReserveCounted(
        path, counter, format, [&] { return path.MakeFloppyName(counter, format); }, true);
}
