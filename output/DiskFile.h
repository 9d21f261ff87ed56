// Pictures go into regular files on a disk. A reserved device name (NUL, CON, PRN, AUX,
// COM1 to COM9, LPT1 to LPT9, with any extension) or a name that opens anything else
// (a pipe, a console) would swallow the picture and still report success.
#pragma once
#include <windows.h>

// The last error of a refused name: it would open no regular file on a disk.
constexpr DWORD notDiskFileError = ERROR_BAD_FILE_TYPE;

// The last error of a refused name with a colon that is no drive's: on NTFS it would
// write a hidden stream of another file, under Wine a file whose name holds the colon.
constexpr DWORD streamNameError = ERROR_INVALID_NAME;

// Whether the name's last part is a reserved device name, whatever follows its first dot.
bool NamesDevice(const char* fileName);
// Whether the name has a colon anywhere but right after a leading drive letter (also
// after a "\\?\" prefix): a stream of a file, not a file.
bool NamesStream(const char* fileName);
// CreateFileA for writing a picture (disposition CREATE_NEW or CREATE_ALWAYS). Others
// may read the file meanwhile, as indexers and virus scanners do. A device name is
// refused before anything is opened (last error notDiskFileError), a stream name too
// (streamNameError), and a handle whose type is no disk file is closed again:
// INVALID_HANDLE_VALUE then, with the last error notDiskFileError.
// The new file is marked for deletion, so that the system removes it when the handle
// closes however the process ends (a kill included), until KeepPictureFile. A new name
// (CREATE_NEW) is created marked where the system can take such a mark back later
// (Windows 10 1709 and later, on NTFS): `markedAtCreation` is set then, and no moment
// exists at which a kill would leave the name empty. Elsewhere the mark comes right after
// the creation; where the file system cannot mark at all, the file is created as before.
HANDLE CreatePictureFile(const char* fileName, DWORD disposition, bool* markedAtCreation);
// The picture's bytes are all written: the file stays when its handle is closed.
// False, with the last error set, when the mark could not be taken back.
bool KeepPictureFile(HANDLE file, bool markedAtCreation);
// A picture file that failed: closed and gone (by its mark, or deleted by name where the
// file system could not mark it).
void DiscardPictureFile(HANDLE file, const char* fileName);
