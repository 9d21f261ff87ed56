// The parts of a Windows path: where its last part (the file's name) begins after the
// last separator ('\\' or '/') or a drive's colon. Header-only, shared by every folder.
#pragma once
#include <cstring>
#include <string>

// The last part of `path` (all of it when it has no separator).
inline const char* LastPartOf(const char* path) {
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
    return part;
}
// How many characters come before the last part: the folder with its closing separator.
inline size_t FolderLengthOf(const char* path) { return size_t(LastPartOf(path) - path); }
// The folder of `path` without its closing separator ("" when there is none; "C:" for a
// name right under a drive, "C:\" stays "C:" as well).
inline std::string FolderOf(const char* path) {
    size_t length = FolderLengthOf(path);
    if (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/')) --length;
    return std::string(path, length);
}
