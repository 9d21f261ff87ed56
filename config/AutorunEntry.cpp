#include "config/AutorunEntry.h"

#include "platform/SameLetters.h"

#include <vector>

namespace {

const char runKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr REGSAM readWrite = KEY_QUERY_VALUE | KEY_SET_VALUE;

const char folderSwitch[] = "/dir";

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && SameLettersOfAnyAlphabet(a.c_str(), b.c_str(), a.size());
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
            SameLettersOfAnyAlphabet(argument.text.c_str(), folderSwitch, argument.text.size())) {
            result.found = true;
            result.name = argument;
            result.folder = NextArgument(line, argument.end);
            return result;
        }
    }
    return result;
}

// The root, once its Run key exists: a new profile may have none.
HKEY WithRunKey(HKEY root) {
    HKEY made = nullptr;
    const LONG status = RegCreateKeyExA(root, runKey, 0, nullptr, 0, KEY_QUERY_VALUE, nullptr, &made, nullptr);
    const OwnedRegistryKey key(status == ERROR_SUCCESS ? made : nullptr);  // wanted made, not open
    return root;
}

// Whether the key holds the value and it starts this program with its folder.
bool Holds(const RegistryKey& key, const char* valueName, const autorun::Program& program) {
    if (!key.IsOpen()) return false;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.Handle(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::vector<char> stored(size + 1, 0);
    if (RegQueryValueExA(key.Handle(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    return autorun::StartsProgram(stored.data(), program);
}

LONG WriteValue(const RegistryKey& key, const char* valueName, const std::string& command) {
    if (!key.IsOpen()) return key.Status();
    return RegSetValueExA(key.Handle(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          DWORD(command.size() + 1));
}

LONG DeleteValue(const RegistryKey& key, const char* valueName) {
    if (!key.IsOpen()) return key.Status();
    LONG status = RegDeleteValueA(key.Handle(), valueName);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

namespace autorun {

std::string StartFolderOf(const char* commandLine) {
    FolderArgument found = FindFolderArgument(commandLine);
    return found.found ? found.folder.text : std::string();
}

std::string StartCommand(const Program& program) {
    return "\"" + program.path + "\" " + folderSwitch + " \"" + program.folder + "\"";
}

bool StartsProgram(const std::string& stored, const Program& program) {
    const FolderArgument folder = FindFolderArgument(stored);
    return SameText(NextArgument(stored, 0).text, program.path) && folder.found &&
           SameText(folder.folder.text, program.folder);
}

RunKeys::RunKeys()
    : user(WithRunKey(HKEY_CURRENT_USER), runKey, readWrite, KEY_QUERY_VALUE),
      machine(HKEY_LOCAL_MACHINE, runKey, readWrite, KEY_QUERY_VALUE) {}

RunKeys::RunKeys(HKEY userRoot, REGSAM userAccess, HKEY machineRoot, REGSAM machineAccess)
    : user(userRoot, runKey, userAccess), machine(machineRoot, runKey, machineAccess) {}

bool IsSet(const RunKeys& keys, const char* valueName, const Program& program) {
    return Holds(keys.user, valueName, program) || Holds(keys.machine, valueName, program);
}

Outcome Enable(const RunKeys& keys, const char* valueName, const Program& program) {
    Outcome outcome;
    outcome.user = WriteValue(keys.user, valueName, StartCommand(program));
    if (outcome.user != ERROR_SUCCESS || !Holds(keys.machine, valueName, program)) return outcome;
    outcome.machine = DeleteValue(keys.machine, valueName);
    if (outcome.machine != ERROR_SUCCESS) DeleteValue(keys.user, valueName);
    return outcome;
}

Outcome Disable(const RunKeys& keys, const char* valueName, const Program& program) {
    Outcome outcome;
    outcome.user = DeleteValue(keys.user, valueName);
    if (Holds(keys.machine, valueName, program)) outcome.machine = DeleteValue(keys.machine, valueName);
    return outcome;
}

}  // namespace autorun
