// A registry key opened for one use, with the status of its opening; the key itself is
// an OwnedRegistryKey, closed with it.
#pragma once
#include <windows.h>

#include "platform/Owned.h"

class RegistryKey {
public:
    RegistryKey(HKEY root, const char* subKey, REGSAM access) : status(Open(root, subKey, access)) {}
    // Opened with `access` where the rights allow, else with `fallback`: a standard user
    // reads the machine-wide keys but may not write them. Status() tells of the first try.
    RegistryKey(HKEY root, const char* subKey, REGSAM access, REGSAM fallback) : RegistryKey(root, subKey, access) {
        if (!key) Open(root, subKey, fallback);
    }

    bool IsOpen() const { return bool(key); }
    HKEY Handle() const { return key.Get(); }
    LONG Status() const { return status; }  // of the opening

private:
    LONG Open(HKEY root, const char* subKey, REGSAM access) {
        HKEY opened = nullptr;
        const LONG result = RegOpenKeyExA(root, subKey, 0, access, &opened);
        key.Reset(result == ERROR_SUCCESS ? opened : nullptr);
        return result;
    }

    OwnedRegistryKey key;
    LONG status;
};
