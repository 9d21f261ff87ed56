#include "config/SettingsFile.h"

#include <cstdio>
#include <cstring>

static const char undefinedValue[] = "Value not defined";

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

bool SettingsFile::WriteString(const char* section, const char* key, const char* text) {
    return WritePrivateProfileStringA(section, key, text, path) != FALSE;
}

bool SettingsFile::WriteInt(const char* section, const char* key, int number) {
    std::snprintf(value, sizeof value, "%d", number);
    return WriteString(section, key, value);
}

int ParseLeadingInt(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulate unsigned so that large values wrap to 32 bits instead of overflowing.
    unsigned int magnitude = 0;
    while (*p >= '0' && *p <= '9') magnitude = magnitude * 10u + unsigned(*p++ - '0');
    return int(negative ? 0u - magnitude : magnitude);
}
