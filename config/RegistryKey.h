// An open registry key, closed when the scope that opened it ends.
#pragma once
#include <windows.h>

class RegistryKey {
public:
    RegistryKey(HKEY root, const char* subKey, REGSAM access)
        : key(nullptr), status(RegOpenKeyExA(root, subKey, 0, access, &key)) {
        if (status != ERROR_SUCCESS) key = nullptr;
    }
    // Opened with `access` where the rights allow, else with `fallback`: a standard user
    // reads the machine-wide keys but may not write them. Status() tells of the first try.
    RegistryKey(HKEY root, const char* subKey, REGSAM access, REGSAM fallback) : RegistryKey(root, subKey, access) {
        if (!key && RegOpenKeyExA(root, subKey, 0, fallback, &key) != ERROR_SUCCESS) key = nullptr;
    }
    ~RegistryKey() {
        if (key) RegCloseKey(key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return key != nullptr; }
    HKEY Handle() const { return key; }
    LONG Status() const { return status; }  // of the opening

private:
    HKEY key;
    LONG status;
};
