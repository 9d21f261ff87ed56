// A short text that other processes of the session read by name while the object lives:
// a named file mapping holding the text and its closing zero, gone with the object (or
// the process). Header-only, shared by every folder.
#pragma once
#include <windows.h>

#include "platform/Owned.h"

#include <cstring>

class SharedText {
public:
    SharedText(const char* name, const char* text) {
        const DWORD size = DWORD(std::strlen(text) + 1);
        mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name));
        if (!mapping) return;
        if (void* view = MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, size)) {
            std::memcpy(view, text, size);
            UnmapViewOfFile(view);
        }
    }

private:
    KernelHandle mapping;
};
