// settings.ini through the profile functions: one path, one value buffer for every read.
#pragma once
#include <windows.h>

class SettingsFile {
public:
    SettingsFile() { path[0] = 0; value[0] = 0; }

    // False (path unchanged) when the text does not fit.
    bool SetPath(const char* text);
    // The value buffer, or null when nothing was copied. Valid until the next read.
    const char* ReadString(const char* section, const char* key, const char* defaultText);
    int ReadInt(const char* section, const char* key, const char* defaultText);
    bool WriteString(const char* section, const char* key, const char* text);
    bool WriteInt(const char* section, const char* key, int number);

    char path[MAX_PATH];
    char value[MAX_PATH];
};

// Leading white space, an optional sign, decimal digits up to the first other character;
// no digits give 0.
int ParseLeadingInt(const char* text);
