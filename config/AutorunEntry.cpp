#include "config/AutorunEntry.h"

#include "config/RegistryKey.h"

#include <cstring>
#include <vector>

namespace {

const char runKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

const char folderSwitch[] = "/dir";

bool SameLetters(const char* a, const char* b, size_t length) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, int(length), b, int(length)) == CSTR_EQUAL;
}

// One argument of a command line: [begin, end) in the line, its text without quotes.
struct Argument {
    size_t begin = 0;
    size_t end = 0;
    std::string text;
};

// The argument that starts at or after `from`; a quoted one runs to the next quote (no
// path holds one), any other to the next space. `begin` == line length when none is left.
Argument NextArgument(const std::string& line, size_t from) {
    Argument argument;
    size_t at = line.find_first_not_of(' ', from);
    if (at == std::string::npos) {
        argument.begin = argument.end = line.size();
        return argument;
    }
    argument.begin = at;
    if (line[at] == '"') {
        size_t close = line.find('"', at + 1);
        argument.end = close == std::string::npos ? line.size() : close + 1;
        argument.text = line.substr(at + 1, (close == std::string::npos ? line.size() : close) - at - 1);
    } else {
        size_t space = line.find(' ', at);
        argument.end = space == std::string::npos ? line.size() : space;
        argument.text = line.substr(at, argument.end - at);
    }
    return argument;
}

// The /dir switch among the arguments after the program's own: the switch and the folder
// after it; found false when there is none.
struct FolderArgument {
    bool found = false;
    Argument name;
    Argument folder;
};

FolderArgument FindFolderArgument(const std::string& line) {
    FolderArgument result;
    Argument argument = NextArgument(line, 0);  // the program
    while (argument.end < line.size()) {
        argument = NextArgument(line, argument.end);
        if (argument.begin == line.size()) break;
        if (argument.text.size() == sizeof folderSwitch - 1 &&
            SameLetters(argument.text.c_str(), folderSwitch, argument.text.size())) {
            result.found = true;
            result.name = argument;
            result.folder = NextArgument(line, argument.end);
            return result;
        }
    }
    return result;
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

std::string StartFolderOf(const char* commandLine) {
    FolderArgument found = FindFolderArgument(commandLine);
    return found.found ? found.folder.text : std::string();
}

std::string WithoutStartFolder(const char* commandLine) {
    const std::string line = commandLine;
    FolderArgument found = FindFolderArgument(line);
    if (!found.found) return line;
    // From the space before the switch to the end of the folder.
    size_t begin = found.name.begin;
    if (begin > 0 && line[begin - 1] == ' ') --begin;
    return line.substr(0, begin) + line.substr(found.folder.end);
}

std::string WithStartFolder(const std::string& command, const char* folder) {
    return command + " " + folderSwitch + " \"" + folder + "\"";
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
