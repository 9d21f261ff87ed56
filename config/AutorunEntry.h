// The program's value under the machine-wide Run key: its data is the command that
// starts the program with Windows.
#pragma once
#include <windows.h>

#include <string>

namespace autorun {

// The command line as it is stored: a program path that contains spaces and is not
// quoted gets quotes, since an unquoted path with spaces could start another program
// (C:\Program.exe for C:\Program Files\...). Anything else stays as it is.
std::string StoredForm(const char* commandLine, const char* programPath);

// Windows starts the programs of the Run key in its system folder, so the value names the
// folder the program was started in: `/dir "folder"` after the command line. The program
// enters that folder before anything else (settings.ini, error.log, the pictures).
// The folder of a /dir argument ("" when there is none); its letter case does not matter,
// the folder is the next argument, quoted or not.
std::string StartFolderOf(const char* commandLine);
// The command line without its /dir argument (and the space before it).
std::string WithoutStartFolder(const char* commandLine);
// The command followed by ` /dir "folder"`.
std::string WithStartFolder(const std::string& command, const char* folder);

// Each returns ERROR_SUCCESS or the registry's error code. Deleting a missing value
// is no error.
LONG Write(const char* valueName, const std::string& command);
LONG Delete(const char* valueName);
// Whether the stored value equals the command byte for byte; reads with read access
// only, so a user without administrator rights sees the true state too.
bool Matches(const char* valueName, const std::string& command);

}  // namespace autorun
