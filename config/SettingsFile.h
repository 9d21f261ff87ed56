// settings.ini through the profile functions: one path, one value buffer for every read.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class SettingsFile {
public:
    SettingsFile() { path[0] = 0; value[0] = 0; }

    // False (path unchanged) when the text does not fit.
    bool SetPath(const char* text);
    // The value buffer, or null when nothing was copied. Valid until the next read.
    const char* ReadString(const char* section, const char* key, const char* defaultText);
    int ReadInt(const char* section, const char* key, const char* defaultText);
    // The whole value, however long; the default when the key is missing.
    std::string ReadText(const char* section, const char* key, const char* defaultText);
    bool WriteString(const char* section, const char* key, const char* text);
    bool WriteInt(const char* section, const char* key, int number);

    // A value the program could not use as the user wrote it: this run uses
    // `substitute`, and as long as the key would be written with that substitute, the
    // user's own text is written instead, so that nothing of it is lost.
    void KeepAsWritten(const char* key, const std::string& text, const std::string& substitute);
    const char* KeptText(const char* key) const;  // null when none is kept

    // How the file's bytes were taken.
    enum class Encoding { codePage, utf8, utf8Lossy, unconverted };
    // A file that is valid UTF-8 (with or without a byte-order mark) and holds more than
    // ASCII is rewritten in the ANSI code page, as the profile functions read and write
    // it: utf8 when every character had its place there, utf8Lossy when some had none,
    // unconverted (last error set) when the file could not be rewritten. Any other file
    // is left as it is (codePage).
    Encoding ConvertFromUtf8();

    char path[MAX_PATH];
    char value[MAX_PATH];

private:
    struct Kept {
        std::string key;
        std::string text;
        std::string substitute;
    };
    std::vector<Kept> kept;
};

// Leading white space, an optional sign, decimal digits up to the first other character;
// no digits give 0. A number beyond 32 bits gives the nearest 32-bit value and, when
// `fits` is given, false there.
int ParseLeadingInt(const char* text, bool* fits = nullptr);
// Whether the bytes are valid UTF-8 (overlong forms, surrogates and values beyond
// U+10FFFF are not).
bool IsValidUtf8(const std::string& bytes);
