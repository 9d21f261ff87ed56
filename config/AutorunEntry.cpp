#include "config/AutorunEntry.h"

#include "config/RegistryKey.h"

#include <cstring>
#include <vector>

namespace {

const char runKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool SameLetters(const char* a, const char* b, size_t length) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, int(length), b, int(length)) == CSTR_EQUAL;
}

}  // namespace

namespace autorun {

std::string StoredForm(const char* commandLine, const char* programPath) {
    const size_t pathLength = std::strlen(programPath);
    const bool unquotedPathWithSpaces = commandLine[0] != '"' && std::strchr(programPath, ' ') &&
                                        std::strlen(commandLine) >= pathLength &&
                                        SameLetters(commandLine, programPath, pathLength) &&
                                        (commandLine[pathLength] == 0 || commandLine[pathLength] == ' ');
    if (!unquotedPathWithSpaces) return commandLine;
    return "\"" + std::string(commandLine, pathLength) + "\"" + (commandLine + pathLength);
}

LONG Write(const char* valueName, const std::string& command) {
    RegistryKey key(HKEY_LOCAL_MACHINE, runKey, KEY_SET_VALUE);
    if (!key.IsOpen()) return key.Status();
    return RegSetValueExA(key.Handle(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          DWORD(command.size() + 1));
}

LONG Delete(const char* valueName) {
    RegistryKey key(HKEY_LOCAL_MACHINE, runKey, KEY_SET_VALUE);
    if (!key.IsOpen()) return key.Status();
    LONG status = RegDeleteValueA(key.Handle(), valueName);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool Matches(const char* valueName, const std::string& command) {
    RegistryKey key(HKEY_LOCAL_MACHINE, runKey, KEY_QUERY_VALUE);
    if (!key.IsOpen()) return false;
    // Room for the command, its NUL and one byte more: a longer value cannot fit, so
    // it reads as different.
    std::vector<char> stored(command.size() + 2, 0);
    DWORD type = 0;
    DWORD size = DWORD(stored.size());
    if (RegQueryValueExA(key.Handle(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    stored.back() = 0;
    return command == stored.data();
}

}  // namespace autorun
