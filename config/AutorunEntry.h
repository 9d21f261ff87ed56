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

// Each returns ERROR_SUCCESS or the registry's error code. Deleting a missing value
// is no error.
LONG Write(const char* valueName, const std::string& command);
LONG Delete(const char* valueName);
// Whether the stored value equals the command byte for byte; reads with read access
// only, so a user without administrator rights sees the true state too.
bool Matches(const char* valueName, const std::string& command);

}  // namespace autorun
