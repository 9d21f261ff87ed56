// Pictures go into regular files on a disk. A reserved device name (NUL, CON, PRN, AUX,
// COM1 to COM9, LPT1 to LPT9, with any extension) or a name that opens anything else
// (a pipe, a console) would swallow the picture and still report success.
#pragma once
#include <windows.h>

#include "platform/Owned.h"

#include <string>

// The last error of a refused name: it would open no regular file on a disk.
constexpr DWORD notDiskFileError = ERROR_BAD_FILE_TYPE;

// The last error of a refused name with a colon that is no drive's: on NTFS it would
// write a hidden stream of another file, under Wine a file whose name holds the colon.
constexpr DWORD streamNameError = ERROR_INVALID_NAME;

// Whether the name's last part is a reserved device name (also CONIN$ and CONOUT$),
// whatever follows its first dot.
bool NamesDevice(const char* fileName);
// Whether the name lies outside every disk's file namespace, "/" taken as "\": a device
// name as any of its parts, the device namespace (\\.\), a \\?\ or \??\ path that is
// not a drive's (C:\), a UNC one (UNC\server\share) or a volume's (Volume{...}), and a
// server's pipes, mailslots or IPC$ (\\server\pipe\...).
bool NamesNoDiskFile(const char* fileName);
// Whether the name has a colon anywhere but right after a leading drive letter (also
// after a "\\?\" prefix): a stream of a file, not a file.
bool NamesStream(const char* fileName);
// What the folder of the last name asked about said: whether its file system can take a
// delete-on-close mark back. Asked again for another folder, and while no answer came.
struct MarkBackAnswer {
    std::string folder;  // "" while none came
    bool takesMarkBack = false;
};

// CreateFileA for writing a picture (disposition CREATE_NEW or CREATE_ALWAYS). Others
// may read the file meanwhile, as indexers and virus scanners do. A name outside a
// disk's file namespace (NamesNoDiskFile) is refused before anything is opened (last
// error notDiskFileError), a stream name too
// (streamNameError), and a handle whose type is no disk file is closed again: empty
// then, with the last error notDiskFileError.
// The new file is marked for deletion, so that the system removes it when the handle
// closes however the process ends (a kill included), until KeepPictureFile. A new name
// (CREATE_NEW) is created marked where the system can take such a mark back later
// (Windows 10 1709 and later, on NTFS): `markedAtCreation` is set then, and no moment
// exists at which a kill would leave the name empty. Elsewhere the mark comes right after
// the creation; where the file system cannot mark at all, the file is created as before.
// `folderAnswer` keeps what the folder of the last name said about taking the mark back,
// so that it is asked once per folder (null: asked every time).
FileHandle CreatePictureFile(const char* fileName, DWORD disposition, bool* markedAtCreation,
                             MarkBackAnswer* folderAnswer = nullptr);
// The picture's bytes are all written: the mark is taken back and the file closed; it
// stays. False, with the last error set, when the mark could not be taken back or the
// close reports a failed write (the system may report one only then): the file is gone.
bool KeepPictureFile(FileHandle file, bool markedAtCreation, const char* fileName);
// A picture file that failed: closed and gone (by its mark, or deleted by name where the
// file system could not mark it, or the handle is already closed). The last error stays.
void DiscardPictureFile(FileHandle file, const char* fileName);
