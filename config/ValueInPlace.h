// One value of settings.ini changed where it stands, every other byte of the file left
// as it is: for the picture counter, which must survive a process that never reaches
// "Выход", without the profile functions rewriting the user's whole file each time.
#pragma once
#include <windows.h>

// The largest settings.ini that is changed in place; a larger one is left alone.
constexpr DWORD maxValueInPlaceFile = 1024 * 1024;

// Sets key=value in [section] (names compared without regard to case, as the profile
// functions do). Only the value's bytes change (and the bytes after them move when its
// length does); a missing key gets its line after the section's last line that is not
// blank (where the profile functions add it), a missing section is added at the end, a
// missing file is created. A file that is larger than
// maxValueInPlaceFile, or UTF-16, is not touched: false. False too, with the last error
// set, when the file cannot be read or written.
bool WriteValueInPlace(const char* path, const char* section, const char* key, const char* value);
