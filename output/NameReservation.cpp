#include "output/NameReservation.h"

#include <cstdio>
#include <cstring>

namespace {

// Far more names than a folder holds in practice; past that the save fails.
constexpr int maxAttempts = 100000;

bool CreateEmpty(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// Where " (n)" goes: before the format name, or before the dot in front of it.
size_t SuffixPosition(const char* name, unsigned char format) {
    size_t length = std::strlen(name);
    if (format > 3 || length < 3) return length;
    size_t position = length - 3;
    if (position > 0 && name[position - 1] == '.') --position;
    return position;
}

ReservedName ReserveNumbered(char* name, unsigned char format) {
    char candidate[MAX_PATH];
    size_t position = SuffixPosition(name, format);
    for (int n = 2; n < maxAttempts; ++n) {
        int written = std::snprintf(candidate, sizeof candidate, "%.*s (%d)%s", int(position), name, n,
                                    name + position);
        if (written < 0 || size_t(written) >= sizeof candidate) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return {name, false};
        }
        if (CreateEmpty(candidate)) {
            std::memcpy(name, candidate, size_t(written) + 1);
            return {name, true};
        }
        if (!IsTaken(GetLastError())) return {name, false};
    }
    SetLastError(ERROR_FILE_EXISTS);
    return {name, false};
}

template <typename MakeName>
ReservedName ReserveCounted(SavePath& path, MakeName makeName, bool countedName) {
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const char* name = makeName();
        if (!name) return {nullptr, false};
        if (CreateEmpty(name)) return {name, true};
        if (!IsTaken(GetLastError())) return {name, false};
        if (!countedName) return ReserveNumbered(path.outputName, *path.format);
        ++*path.counter;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return {nullptr, false};
}

}  // namespace

ReservedName ReserveUsualName(SavePath& path) {
    return ReserveCounted(path, [&path] { return path.MakeFileName(); }, path.UsesCounter());
}

ReservedName ReserveFloppyName(SavePath& path) {
    return ReserveCounted(path, [&path] { return path.MakeFloppyName(); }, true);
}
