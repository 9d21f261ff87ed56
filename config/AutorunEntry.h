// The program's value under the Run key: its data is the command that starts the program
// with Windows. It lives in the user's own key; an older version left it in the
// machine-wide key, which a standard user may read but not change.
#pragma once
#include <windows.h>

#include "config/RegistryKey.h"

#include <string>

namespace autorun {

// This program and the folder it works in: what the value is to start.
struct Program {
    std::string path;    // the module's own full path
    std::string folder;  // where settings.ini is
};

// Windows starts the programs of the Run key in its system folder, so the value names the
// folder the program was started in: `/dir "folder"` after the program. The program
// enters that folder before anything else (settings.ini, error.log, the pictures).
// The folder of a /dir argument ("" when there is none); its letter case does not matter,
// the folder is the next argument, quoted or not.
std::string StartFolderOf(const char* commandLine);

// The stored command: the program's full path, quoted (a bare name would be searched for
// along the PATH at logon, a path with spaces could start C:\Program.exe), then /dir.
std::string StartCommand(const Program& program);
// Whether a stored command starts this program with this folder: the same path and the
// same folder, in any letter case, the path quoted or not.
bool StartsProgram(const std::string& stored, const Program& program);

// The Run keys as this user may use them: each opened for reading and writing where the
// rights allow, else for reading alone, so that a write or delete through it fails as it
// would for that user. The user's key is made when missing.
struct RunKeys {
    RunKeys();
    // The Run keys under other roots, each opened with the access given alone: a key that
    // may be read but not written, or one that cannot be opened, as tests hand them in.
    RunKeys(HKEY userRoot, REGSAM userAccess, HKEY machineRoot, REGSAM machineAccess);
    RegistryKey user;
    RegistryKey machine;
};

// What confirming the box did: ERROR_SUCCESS or the registry's error code of each part.
struct Outcome {
    LONG user = ERROR_SUCCESS;     // the value in the user's key written or deleted
    LONG machine = ERROR_SUCCESS;  // the machine-wide value of this program removed; it remains on failure
};

// Set when either key holds a value that starts this program with its folder.
bool IsSet(const RunKeys& keys, const char* valueName, const Program& program);
// The value in the user's key; a machine-wide one that starts this program moves there.
// Where it cannot be removed the user's value goes again, so that the program does not
// start twice: the machine-wide one keeps starting it.
Outcome Enable(const RunKeys& keys, const char* valueName, const Program& program);
// The user's value goes (a missing one is no error), and so does a machine-wide one that
// starts this program with its folder; another user's machine-wide value stays.
Outcome Disable(const RunKeys& keys, const char* valueName, const Program& program);

}  // namespace autorun
