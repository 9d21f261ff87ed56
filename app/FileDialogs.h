// The system's file and folder dialogs where the user names where pictures go: Save As
// for one picture (with its own replace question) and the folder browser for the
// template.
#pragma once
#include <windows.h>

#include <string>

// Save As, opened on the format in force (format code; a code beyond the table of formats
// opens on the first type). Returns the chosen format's code and the name in `name`, or -1
// when cancelled or when the name would not fit. A name ending in one of a format's
// extensions (any case) is that format under that very name; any other name gets the
// chosen type's extension, and replacing a file of that extended name is asked about.
int AskSaveAsName(unsigned char format, std::string& name);
// The folder browser, owned by owner: the chosen file-system folder, or false when none
// was chosen.
bool BrowseForFolder(HWND owner, std::string& folder);
