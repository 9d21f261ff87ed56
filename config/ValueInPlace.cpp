#include "config/ValueInPlace.h"

#include <cstring>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool SameText(const std::string& bytes, size_t at, size_t length, const char* text) {
    if (std::strlen(text) != length) return false;
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, bytes.data() + at, int(length), text, int(length)) ==
           CSTR_EQUAL;
}

// The bytes from `at` to the end of the line, blanks at both ends left out.
void Trimmed(const std::string& bytes, size_t at, size_t end, size_t* first, size_t* last) {
    while (at < end && IsBlank(bytes[at])) ++at;
    while (end > at && IsBlank(bytes[end - 1])) --end;
    *first = at;
    *last = end;
}

size_t LineEnd(const std::string& bytes, size_t at) {
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    return at;
}

size_t NextLine(const std::string& bytes, size_t end) {
    if (end < bytes.size() && bytes[end] == '\r') ++end;
    if (end < bytes.size() && bytes[end] == '\n') ++end;
    return end;
}

// Where the change goes: bytes [from, to) of the file are replaced by `text`.
struct Change {
    size_t from;
    size_t to;
    std::string text;
};

Change FindChange(const std::string& bytes, const char* section, const char* key, const char* value) {
    const std::string line = std::string(key) + "=" + value + "\r\n";
    size_t at = 0;
    // A UTF-8 byte-order mark is no part of the first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    bool inSection = false;
    // Where a missing key goes: after the section's last line that is not blank, as the
    // profile functions add keys.
    size_t afterSection = std::string::npos;
    while (at < bytes.size()) {
        const size_t end = LineEnd(bytes, at);
        size_t first, last;
        Trimmed(bytes, at, end, &first, &last);
        const bool header = first < last && bytes[first] == '[';
        if (inSection && first < last && !header) afterSection = NextLine(bytes, end);
        if (header) {
            const size_t close = bytes.find(']', first);
            if (inSection) break;  // the section ended without the key
            if (close != std::string::npos && close < last) {
                size_t nameFirst, nameLast;
                Trimmed(bytes, first + 1, close, &nameFirst, &nameLast);
                inSection = SameText(bytes, nameFirst, nameLast - nameFirst, section);
                if (inSection) afterSection = NextLine(bytes, end);
            }
        } else if (inSection) {
            const size_t equals = bytes.find('=', first);
            if (equals != std::string::npos && equals < last) {
                size_t keyFirst, keyLast;
                Trimmed(bytes, first, equals, &keyFirst, &keyLast);
                if (SameText(bytes, keyFirst, keyLast - keyFirst, key)) {
                    size_t valueFirst, valueLast;
                    Trimmed(bytes, equals + 1, end, &valueFirst, &valueLast);
                    return {valueFirst, valueLast, value};
                }
            }
        }
        at = NextLine(bytes, end);
    }
    if (afterSection != std::string::npos) {
        // The section's last line may be the file's, without a line break after it.
        const bool broken = bytes[afterSection - 1] != '\n' && bytes[afterSection - 1] != '\r';
        return {afterSection, afterSection, (broken ? "\r\n" : "") + line};
    }
    const bool ended = bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r';
    return {bytes.size(), bytes.size(), std::string(ended ? "" : "\r\n") + "[" + section + "]\r\n" + line};
}

bool WriteAt(HANDLE file, size_t offset, const std::string& bytes) {
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
    DWORD written = 0;
    if (bytes.empty()) return true;
    if (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr)) return false;
    if (written != bytes.size()) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

}  // namespace

bool WriteValueInPlace(const char* path, const char* section, const char* key, const char* value) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) != FALSE;
    if (ok && size.QuadPart > LONGLONG(maxValueInPlaceFile)) {
        CloseHandle(file);
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    std::string bytes(ok ? size_t(size.QuadPart) : 0, '\0');
    DWORD read = 0;
    if (ok && !bytes.empty()) ok = ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr) && read == bytes.size();
    if (ok && bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        CloseHandle(file);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (ok) {
        const Change change = FindChange(bytes, section, key, value);
        if (change.text.size() == change.to - change.from) {
            // The usual case: the same number of digits, written over the old ones.
            if (bytes.compare(change.from, change.to - change.from, change.text) != 0)
                ok = WriteAt(file, change.from, change.text);
        } else {
            // The rest of the file moves: written from the change on, in one write.
            const std::string tail = change.text + bytes.substr(change.to);
            ok = WriteAt(file, change.from, tail) && SetEndOfFile(file);
        }
    }
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}
