// settings.ini, read and written as a profile file: one section per "[name]" line, one
// "key=value" line per key. The program reads and writes it itself, so that a file it
// cannot take as it is (too large, unreadable, broken UTF-16, binary) is never rewritten
// behind the user's back, and a file in UTF-8 or UTF-16 stays in its encoding.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The largest settings.ini the program reads; a larger one is left alone whole.
constexpr DWORD settingsSizeLimit = 1u << 20;

class SettingsFile {
public:
    SettingsFile();
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // False (path unchanged) when the text does not fit.
    bool SetPath(const char* text);

    // undecodable: UTF-16 (by its byte-order mark) with an odd number of bytes or an
    // unpaired surrogate; binary: control characters (a NUL, say) outside the values of
    // a section's keys, as no text file of settings has them.
    enum class Access { read, missing, tooLarge, unreadable, undecodable, binary };
    // Reads the file whole, once at start-up: every read after it takes its value from
    // this copy. A file that cannot be read (too large, not readable: last error set;
    // undecodable, binary: last error ERROR_INVALID_DATA) stays the user's: reads give
    // the defaults, and nothing is ever written into it.
    Access Open();
    bool IsRefused() const { return refused; }

    // A value as stored, in the code page: found false when the key is missing;
    // lossless false when the file is UTF-8 or UTF-16 and the value has characters the
    // code page has not (they read as "?"). `text` is the value as the profile functions
    // take it (blanks around it and one pair of enclosing quotes dropped), `asWritten`
    // the value as its line holds it (blanks around it dropped, quotes kept): the program
    // never writes quotes, so a quoted value is not as the program writes it.
    struct Stored {
        bool found;
        bool lossless;
        std::string text;
        std::string asWritten;
    };
    Stored Read(const char* section, const char* key) const;

    // Lines of the file as Open read it that no read takes, for the keys given (the ones
    // the program reads): a key repeated in the section (the first line is used), the
    // section's header repeated (the first section is used, the keys under the later one
    // are not read), a key above any section header (not read). Each comes with its
    // error.log line, in the code page.
    struct Finding {
        std::string key;  // the key, or the section's name for a repeated header
        size_t line;      // 1-based number of the line not taken
        std::string text;
    };
    std::vector<Finding> Findings(const char* section, const std::vector<const char*>& keys) const;

    // Replaces each key's value where it stands, or adds the key at the end of its
    // section (the section at the end of the file), in the order given; the file is made
    // when missing. A write reads the file anew, so that lines the program does not know
    // stay, and replaces it whole once, so that a write cut short leaves the old file; it
    // keeps the file's encoding (code page, UTF-8, UTF-16 LE or BE with their marks).
    // False, with the last error set, when nothing was written: the file cannot be read
    // or replaced (another program holds it: ERROR_SHARING_VIOLATION), or it has become
    // undecodable or binary since (ERROR_INVALID_DATA). A file refused by Open is left
    // alone and the write counts as done.
    struct Value {
        const char* key;
        std::string text;
    };
    bool Write(const char* section, const std::vector<Value>& values);
    bool WriteString(const char* section, const char* key, const char* text);
    bool WriteInt(const char* section, const char* key, int number);

    // A value the program could not use as the user wrote it: as long as the key would
    // be written with `substitute` (what this run uses), its line stays as the user
    // wrote it. Another value replaces the line for good.
    void KeepAsWritten(const char* key, const std::string& substitute);
    bool IsKept(const char* key) const;

    char path[MAX_PATH];

private:
    struct Kept {
        std::string key;
        std::string substitute;
    };
    // Whether the value goes into the file: not while its line is kept as written.
    bool TakesValue(const char* key, const std::string& text);

    std::vector<Kept> kept;
    bool refused;
    // The file as Open read it, taken apart into lines.
    struct Copy;
    std::unique_ptr<Copy> copy;
};

// How a file's bytes are taken: a file that begins with the byte-order mark FF FE is
// UTF-16 LE, one with FE FF UTF-16 BE; a file that is valid UTF-8 (with or without a
// byte-order mark) and holds more than ASCII is UTF-8; any other, the code page.
enum class TextEncoding { codePage, utf8, utf16le, utf16be };
TextEncoding EncodingOf(const std::string& bytes);
// The bytes with `key`'s value in `section` set to `text` (code page), as a write
// leaves the file: in the file's own encoding, every other line as it was. UTF-16 that
// does not decode is given back unchanged.
std::string WithValue(const std::string& bytes, const char* section, const char* key, const char* text);

// Leading white space, an optional sign, decimal digits up to the first other character;
// no digits give 0 (and, when `digits` is given, false there). A number beyond 32 bits
// gives the nearest 32-bit value and, when `fits` is given, false there.
int ParseLeadingInt(const char* text, bool* fits = nullptr, bool* digits = nullptr);
// Whether the bytes are valid UTF-8 (overlong forms, surrogates and values beyond
// U+10FFFF are not).
bool IsValidUtf8(const std::string& bytes);
