#include "config/SettingsFile.h"

#include <climits>
#include <cstdio>
#include <cstring>

static const char undefinedValue[] = "Value not defined";
static const char utf8Mark[] = "\xEF\xBB\xBF";

bool SettingsFile::SetPath(const char* text) {
    size_t length = std::strlen(text);
    if (length >= sizeof path) return false;
    std::memcpy(path, text, length + 1);
    return true;
}

const char* SettingsFile::ReadString(const char* section, const char* key, const char* defaultText) {
    DWORD copied = GetPrivateProfileStringA(section, key, defaultText ? defaultText : undefinedValue,
                                            value, sizeof value, path);
    return copied ? value : nullptr;
}

int SettingsFile::ReadInt(const char* section, const char* key, const char* defaultText) {
    DWORD copied = GetPrivateProfileStringA(section, key, defaultText ? defaultText : undefinedValue,
                                            value, sizeof value, path);
    return copied ? ParseLeadingInt(value) : 0;
}

std::string SettingsFile::ReadText(const char* section, const char* key, const char* defaultText) {
    // A value that filled the buffer may have been cut: read again with more room.
    std::vector<char> buffer(1024);
    for (;;) {
        DWORD copied = GetPrivateProfileStringA(section, key, defaultText, buffer.data(), DWORD(buffer.size()), path);
        if (copied + 1 < buffer.size() || buffer.size() >= (1u << 20)) return std::string(buffer.data(), copied);
        buffer.resize(buffer.size() * 4);
    }
}

bool SettingsFile::WriteString(const char* section, const char* key, const char* text) {
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].key != key) continue;
        if (kept[i].substitute == text) {
            // Copied first: the text may be the value buffer of a later write.
            std::string own = kept[i].text;
            return WritePrivateProfileStringA(section, key, own.c_str(), path) != FALSE;
        }
        // The program's value has changed since: it replaces the user's text.
        kept.erase(kept.begin() + std::ptrdiff_t(i));
        break;
    }
    return WritePrivateProfileStringA(section, key, text, path) != FALSE;
}

bool SettingsFile::WriteInt(const char* section, const char* key, int number) {
    std::snprintf(value, sizeof value, "%d", number);
    return WriteString(section, key, value);
}

void SettingsFile::KeepAsWritten(const char* key, const std::string& text, const std::string& substitute) {
    for (Kept& k : kept) {
        if (k.key != key) continue;
        k.text = text;
        k.substitute = substitute;
        return;
    }
    kept.push_back({key, text, substitute});
}

const char* SettingsFile::KeptText(const char* key) const {
    for (const Kept& k : kept)
        if (k.key == key) return k.text.c_str();
    return nullptr;
}

static bool ReadWholeFile(const char* name, std::string* bytes) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1 << 24);
    if (ok) {
        bytes->resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = bytes->empty() || (ReadFile(file, &(*bytes)[0], DWORD(bytes->size()), &read, nullptr) &&
                                read == bytes->size());
    }
    CloseHandle(file);
    return ok;
}

static bool WriteWholeFile(const char* name, const std::string& bytes) {
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                                written == bytes.size());
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) SetLastError(error);
    return ok;
}

SettingsFile::Encoding SettingsFile::ConvertFromUtf8() {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return Encoding::codePage;
    const bool marked = bytes.compare(0, 3, utf8Mark) == 0;
    std::string text = marked ? bytes.substr(3) : bytes;
    bool ascii = true;
    for (char c : text) ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    if ((ascii && !marked) || !IsValidUtf8(text)) return Encoding::codePage;

    std::string converted;
    BOOL lossy = FALSE;
    if (!text.empty()) {
        int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        std::wstring wide(size_t(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], units);
        int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr,
                                         &lossy);
        converted.resize(size_t(length));
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &converted[0], length, nullptr,
                            &lossy);
    }
    if (!WriteWholeFile(path, converted)) return Encoding::unconverted;
    return lossy ? Encoding::utf8Lossy : Encoding::utf8;
}

int ParseLeadingInt(const char* text, bool* fits) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Up to 2^31 the magnitude is exact; past it the number no longer fits.
    const unsigned long long limit = negative ? 2147483648ull : 2147483647ull;
    unsigned long long magnitude = 0;
    bool inRange = true;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10u + unsigned(*p - '0');
        if (magnitude > limit) {
            inRange = false;
            magnitude = limit;
        }
    }
    if (fits) *fits = inRange;
    if (negative) return magnitude == 2147483648ull ? INT_MIN : -int(magnitude);
    return int(magnitude);
}

bool IsValidUtf8(const std::string& bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        unsigned c = *p++;
        if (c < 0x80) continue;
        int more = 0;
        unsigned code = 0, lowest = 0;
        if (c >= 0xC2 && c <= 0xDF) { more = 1; code = c & 0x1F; lowest = 0x80; }
        else if (c >= 0xE0 && c <= 0xEF) { more = 2; code = c & 0x0F; lowest = 0x800; }
        else if (c >= 0xF0 && c <= 0xF4) { more = 3; code = c & 0x07; lowest = 0x10000; }
        else return false;
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += more;
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}
