// Pictures go into regular files on a disk. A reserved device name (NUL, CON, PRN, AUX,
// COM1 to COM9, LPT1 to LPT9, with any extension) or a name that opens anything else
// (a pipe, a console) would swallow the picture and still report success.
#pragma once
#include <windows.h>

// The last error of a refused name: it would open no regular file on a disk.
constexpr DWORD notDiskFileError = ERROR_BAD_FILE_TYPE;

// Whether the name's last part is a reserved device name, whatever follows its first dot.
bool NamesDevice(const char* fileName);
// CreateFileA for writing a picture (disposition CREATE_NEW or CREATE_ALWAYS). Others
// may read the file meanwhile, as indexers and virus scanners do. A device name is
// refused before anything is opened, and a handle whose type is no disk file is closed
// again: INVALID_HANDLE_VALUE then, with the last error notDiskFileError.
HANDLE CreatePictureFile(const char* fileName, DWORD disposition);
