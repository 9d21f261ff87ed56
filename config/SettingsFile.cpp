#include "config/SettingsFile.h"

#include "config/ConfigTexts.h"
#include "platform/Owned.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char utf8Mark[] = "\xEF\xBB\xBF";
constexpr size_t none = size_t(-1);

enum class ReadResult { read, missing, tooLarge, unreadable };

// The file's bytes, when it can be read whole; otherwise the last error says why.
ReadResult ReadBytes(const char* name, std::string* bytes) {
    bytes->clear();
    const FileHandle file(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::missing
                                                                               : ReadResult::unreadable;
    }
    ReadResult result = ReadResult::read;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size)) {
        result = ReadResult::unreadable;
    } else if (size.QuadPart > LONGLONG(settingsSizeLimit)) {
        result = ReadResult::tooLarge;
        SetLastError(ERROR_FILE_TOO_LARGE);
    } else if (size.QuadPart > 0) {
        bytes->resize(size_t(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file.Get(), &(*bytes)[0], DWORD(bytes->size()), &read, nullptr)) result = ReadResult::unreadable;
        else if (read != bytes->size()) bytes->resize(read);  // shortened meanwhile: what is there
    }
    if (result != ReadResult::read) bytes->clear();
    return result;
}

bool WriteBytes(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return bytes.empty() ||
           (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size());
}

// The new file is written beside the old one and takes its place, so that a write cut
// short (the process killed, the disk full) leaves the old file whole. Where no file can
// be made beside it, the old one is rewritten in place.
bool ReplaceWhole(const char* name, const std::string& bytes) {
    const std::string fresh = std::string(name) + ".new";
    FileHandle file(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const FileHandle old(CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        return old && SetEndOfFile(old.Get()) && WriteBytes(old.Get(), bytes);
    }
    bool ok = WriteBytes(file.Get(), bytes);
    file.Reset();
    if (ok) ok = MoveFileExA(fresh.c_str(), name, MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) {
        const DWORD error = GetLastError();
        DeleteFileA(fresh.c_str());
        SetLastError(error);
    }
    return ok;
}

bool IsBlank(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

std::wstring Trimmed(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::wstring Widened(const char* bytes, size_t length, UINT codePage) {
    if (length == 0) return std::wstring();
    const int units = MultiByteToWideChar(codePage, 0, bytes, int(length), nullptr, 0);
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(codePage, 0, bytes, int(length), &wide[0], units);
    return wide;
}

// Into the code page; `lossless` false when a character has no place there.
std::string Narrowed(const std::wstring& wide, UINT codePage, bool* lossless) {
    if (lossless) *lossless = true;
    if (wide.empty()) return std::string();
    BOOL usedDefault = FALSE;
    BOOL* lost = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, lost);
    std::string text(size_t(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), &text[0], length, nullptr, lost);
    if (lossless) *lossless = !usedDefault;
    return text;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(), int(b.size())) ==
           CSTR_EQUAL;
}

// A file's text as its lines are cut from it: its own bytes, or for UTF-16 the same
// text as UTF-8 (lossless: every valid UTF-16 text has its UTF-8 form), and the
// encoding the file is written back in.
struct FileText {
    TextEncoding encoding = TextEncoding::codePage;
    std::string text;  // in the code page, or UTF-8
    size_t start = 0;  // after a UTF-8 byte-order mark
};

bool IsUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::utf16le || encoding == TextEncoding::utf16be;
}

// False for UTF-16 that is no text: an odd number of bytes, or a surrogate without its
// other half.
bool Decode(const std::string& bytes, FileText* out) {
    out->encoding = EncodingOf(bytes);
    out->start = 0;
    if (!IsUtf16(out->encoding)) {
        out->text = bytes;
        // A mark in front of text that is no UTF-8 is still no part of the first line.
        if (bytes.compare(0, 3, utf8Mark) == 0) out->start = 3;
        return true;
    }
    out->text.clear();
    if (bytes.size() % 2 != 0) return false;
    const bool big = out->encoding == TextEncoding::utf16be;
    std::wstring wide;
    wide.reserve(bytes.size() / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(wchar_t(big ? (first << 8 | second) : (second << 8 | first)));
    }
    for (size_t i = 0; i < wide.size(); ++i) {
        const unsigned unit = wide[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit < 0xD800 || unit > 0xDBFF) continue;
        if (i + 1 == wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) return false;
        ++i;
    }
    out->text = Narrowed(wide, CP_UTF8, nullptr);
    return true;
}

// The text as the file's bytes, in its own encoding with its own mark.
std::string Encoded(const FileText& file) {
    if (!IsUtf16(file.encoding)) return file.text;
    const bool big = file.encoding == TextEncoding::utf16be;
    const std::wstring wide = Widened(file.text.data(), file.text.size(), CP_UTF8);
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t unit : wide) {
        const char high = char((unsigned(unit) >> 8) & 0xFF), low = char(unsigned(unit) & 0xFF);
        bytes += big ? high : low;
        bytes += big ? low : high;
    }
    return bytes;
}

// A control character has no place in a text of settings but in a value, where the user
// is told about it as about any other value not as the program writes it.
bool IsControl(unsigned c) { return c < 0x20 && !IsBlank(c); }

// The file cut into lines, each taken in the file's encoding once: headers with their
// section's name, other lines with their key.
class ProfileText {
public:
    struct Line {
        size_t begin, end, next;  // text [begin, end), its line break [end, next)
        std::wstring text;
        bool header;        // "[name]"
        std::wstring name;  // a header's section, or the key of another line
    };
    struct Place {
        size_t section = none;  // the section's header line
        size_t last = none;     // the section's last line that is not blank
        size_t key = none;      // the key's line
    };

    explicit ProfileText(FileText fileText) : file(std::move(fileText)) {
        const std::string& bytes = file.text;
        for (size_t at = file.start; at < bytes.size();) {
            size_t end = at;
            while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
            size_t next = end;
            if (next < bytes.size() && bytes[next] == '\r') ++next;
            if (next < bytes.size() && bytes[next] == '\n' && (next == end || bytes[next - 1] == '\r')) ++next;
            Line line = {at, end, next, Widened(bytes.data() + at, end - at, CodePage()), false, std::wstring()};
            line.header = IsHeader(line.text, &line.name);
            if (!line.header) line.name = KeyOf(line.text);
            lines.push_back(std::move(line));
            at = next;
        }
    }

    UINT CodePage() const { return file.encoding == TextEncoding::codePage ? CP_ACP : CP_UTF8; }

    // The section's name when the line is a header ("[name]"), otherwise false.
    static bool IsHeader(const std::wstring& text, std::wstring* name) {
        const std::wstring t = Trimmed(text);
        if (t.empty() || t[0] != L'[') return false;
        const size_t close = t.rfind(L']');
        if (close == std::wstring::npos) return false;
        *name = Trimmed(t.substr(1, close - 1));
        return true;
    }

    // The key of a line that is no header: the text before "=", or the whole line.
    static std::wstring KeyOf(const std::wstring& text) { return Trimmed(text.substr(0, text.find(L'='))); }

    // The value as the line holds it: after "=", blanks around it taken off.
    static std::wstring WrittenValueOf(const std::wstring& text) {
        const size_t equals = text.find(L'=');
        if (equals == std::wstring::npos) return std::wstring();
        return Trimmed(text.substr(equals + 1));
    }

    // The value as the profile functions take it: one pair of enclosing quotes off too.
    static std::wstring ValueOf(const std::wstring& text) {
        std::wstring v = WrittenValueOf(text);
        if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        return v;
    }

    // The first section of that name, and the key's first line in it.
    Place Find(const char* section, const char* key) const {
        const std::wstring wantedSection = Widened(section, std::strlen(section), CP_ACP);
        const std::wstring wantedKey = Widened(key, std::strlen(key), CP_ACP);
        Place place;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.header) {
                if (place.section != none) break;
                if (SameName(line.name, wantedSection)) place.section = place.last = i;
                continue;
            }
            if (place.section == none) continue;
            if (!Trimmed(line.text).empty()) place.last = i;
            if (place.key == none && SameName(line.name, wantedKey)) place.key = i;
        }
        return place;
    }

    // Whether a control character stands anywhere but in a value of a section's key.
    bool IsBinary() const {
        bool inSection = false;
        for (const Line& line : lines) {
            inSection = inSection || line.header;
            const size_t equals = line.header || !inSection ? std::wstring::npos : line.text.find(L'=');
            const size_t checked = equals == std::wstring::npos ? line.text.size() : equals;
            for (size_t i = 0; i < checked; ++i)
                if (IsControl(line.text[i])) return true;
        }
        return false;
    }

    // A text of the program (code page) in the file's encoding.
    std::string Encoded(const char* text) const {
        if (file.encoding == TextEncoding::codePage) return text;
        return Narrowed(Widened(text, std::strlen(text), CP_ACP), CP_UTF8, nullptr);
    }

    // The text with `key`'s value in `section` set to `value` (code page).
    std::string WithValue(const char* section, const char* key, const char* value) const;

    const FileText file;
    std::vector<Line> lines;
};

std::string ProfileText::WithValue(const char* section, const char* key, const char* text) const {
    const std::string& bytes = file.text;
    const Place place = Find(section, key);
    const std::string value = Encoded(text);
    if (place.key != none) {
        // The key as the line spells it, blanks around it dropped.
        const Line& line = lines[place.key];
        size_t first = line.begin, last = line.end;
        for (size_t i = line.begin; i < line.end; ++i)
            if (bytes[i] == '=') { last = i; break; }
        while (first < last && IsBlank(static_cast<unsigned char>(bytes[first]))) ++first;
        while (last > first && IsBlank(static_cast<unsigned char>(bytes[last - 1]))) --last;
        return bytes.substr(0, line.begin) + bytes.substr(first, last - first) + "=" + value + bytes.substr(line.end);
    }
    const std::string newLine = Encoded(key) + "=" + value + "\r\n";
    if (place.section != none) {
        const Line& line = lines[place.last];
        const std::string lineBreak = line.next == line.end ? "\r\n" : "";
        return bytes.substr(0, line.next) + lineBreak + newLine + bytes.substr(line.next);
    }
    std::string result = bytes;
    if (result.size() > file.start && result.back() != '\n' && result.back() != '\r') result += "\r\n";
    return result + "[" + Encoded(section) + "]\r\n" + newLine;
}

// A text of the file as one readable piece of an error.log line: control characters as
// \xNN, a long text cut.
std::string Shown(const std::wstring& text) {
    constexpr size_t longest = 80;
    std::string shown;
    const std::string narrow = Narrowed(text.substr(0, longest), CP_ACP, nullptr);
    for (char c : narrow) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20) {
            shown += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    if (text.size() > longest) shown += "...";
    return shown;
}

}  // namespace

struct SettingsFile::Copy {
    explicit Copy(FileText fileText) : text(std::move(fileText)) {}
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    const ProfileText text;
};

SettingsFile::SettingsFile() : refused(false) {
    path[0] = 0;
}

SettingsFile::~SettingsFile() = default;

bool SettingsFile::SetPath(const char* text) {
    size_t length = std::strlen(text);
    if (length >= sizeof path) return false;
    std::memcpy(path, text, length + 1);
    return true;
}

SettingsFile::Access SettingsFile::Open() {
    std::string bytes;
    const ReadResult result = ReadBytes(path, &bytes);
    DWORD error = GetLastError();
    FileText text;
    Access access = Access::read;
    switch (result) {
    case ReadResult::read: access = Access::read; break;
    case ReadResult::missing: access = Access::missing; break;
    case ReadResult::tooLarge: access = Access::tooLarge; break;
    default: access = Access::unreadable; break;
    }
    if (access == Access::read && !Decode(bytes, &text)) access = Access::undecodable;
    copy.reset(new Copy(access == Access::read ? std::move(text) : FileText()));
    if (access == Access::read && copy->text.IsBinary()) {
        access = Access::binary;
        copy.reset(new Copy(FileText()));
    }
    if (access == Access::undecodable || access == Access::binary) error = ERROR_INVALID_DATA;
    refused = access != Access::read && access != Access::missing;
    SetLastError(error);
    return access;
}

SettingsFile::Stored SettingsFile::Read(const char* section, const char* key) const {
    Stored stored = {false, true, std::string(), std::string()};
    if (refused || !copy) return stored;
    const ProfileText& text = copy->text;
    const ProfileText::Place place = text.Find(section, key);
    if (place.key == none) return stored;
    stored.found = true;
    const std::wstring& line = text.lines[place.key].text;
    stored.text = Narrowed(ProfileText::ValueOf(line), CP_ACP, &stored.lossless);
    stored.asWritten = Narrowed(ProfileText::WrittenValueOf(line), CP_ACP, nullptr);
    return stored;
}

std::vector<SettingsFile::Finding> SettingsFile::Findings(const char* section,
                                                          const std::vector<const char*>& keys) const {
    std::vector<Finding> findings;
    if (refused || !copy) return findings;
    const ProfileText& text = copy->text;
    const std::wstring wantedSection = Widened(section, std::strlen(section), CP_ACP);
    std::vector<std::wstring> wanted;
    for (const char* key : keys) wanted.push_back(Widened(key, std::strlen(key), CP_ACP));
    // Per key, the line its value is read from.
    std::vector<size_t> firstLine(keys.size(), none);
    size_t header = none;  // the section's first header
    bool anyHeader = false, inSection = false;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const ProfileText::Line& line = text.lines[i];
        if (line.header) {
            inSection = header == none && SameName(line.name, wantedSection);
            if (inSection) {
                header = i;
            } else if (SameName(line.name, wantedSection)) {
                findings.push_back({section, i + 1,
                                    "[" + std::string(section) + "]" + configtexts::repeatedSectionStart +
                                        std::to_string(i + 1) + configtexts::repeatedSectionMiddle +
                                        std::to_string(header + 1)});
            }
            anyHeader = true;
            continue;
        }
        if (anyHeader && !inSection) continue;
        size_t k = 0;
        while (k < wanted.size() && !SameName(line.name, wanted[k])) ++k;
        if (k == wanted.size()) continue;
        const std::string shown = std::string(keys[k]) + "=" + Shown(ProfileText::WrittenValueOf(line.text));
        if (!anyHeader) {
            findings.push_back({keys[k], i + 1,
                                shown + configtexts::outsideSectionStart + std::to_string(i + 1) +
                                    configtexts::outsideSectionEnd});
        } else if (firstLine[k] == none) {
            firstLine[k] = i;
        } else {
            findings.push_back({keys[k], i + 1,
                                shown + configtexts::repeatedKeyStart + std::to_string(i + 1) +
                                    configtexts::repeatedKeyMiddle + std::to_string(firstLine[k] + 1)});
        }
    }
    return findings;
}

bool SettingsFile::TakesValue(const char* key, const std::string& text) {
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].key != key) continue;
        if (kept[i].substitute == text) return false;
        // The program's value has changed since: it replaces the user's line.
        kept.erase(kept.begin() + std::ptrdiff_t(i));
        break;
    }
    return true;
}

bool SettingsFile::Write(const char* section, const std::vector<Value>& values) {
    std::vector<const Value*> taken;
    for (const Value& v : values)
        if (TakesValue(v.key, v.text)) taken.push_back(&v);
    // The user was told at start-up that this file stays as it is.
    if (refused || taken.empty()) return true;
    std::string bytes;
    const ReadResult read = ReadBytes(path, &bytes);
    if (read == ReadResult::tooLarge || read == ReadResult::unreadable) return false;
    FileText text;
    if (!Decode(bytes, &text) || ProfileText(text).IsBinary()) {
        // Changed since the start into what the program would not read: not written.
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    for (const Value* v : taken) {
        const ProfileText file(std::move(text));
        text = file.file;
        text.text = file.WithValue(section, v->key, v->text.c_str());
    }
    return ReplaceWhole(path, Encoded(text));
}

bool SettingsFile::WriteString(const char* section, const char* key, const char* text) {
    return Write(section, {{key, text}});
}

bool SettingsFile::WriteInt(const char* section, const char* key, int number) {
    return WriteString(section, key, std::to_string(number).c_str());
}

void SettingsFile::KeepAsWritten(const char* key, const std::string& substitute) {
    for (Kept& k : kept) {
        if (k.key != key) continue;
        k.substitute = substitute;
        return;
    }
    kept.push_back({key, substitute});
}

bool SettingsFile::IsKept(const char* key) const {
    for (const Kept& k : kept)
        if (k.key == key) return true;
    return false;
}

TextEncoding EncodingOf(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) return TextEncoding::utf16le;
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) return TextEncoding::utf16be;
    const bool marked = bytes.compare(0, 3, utf8Mark) == 0;
    const std::string text = marked ? bytes.substr(3) : bytes;
    bool ascii = true;
    for (char c : text) ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    if ((ascii && !marked) || !IsValidUtf8(text)) return TextEncoding::codePage;
    return TextEncoding::utf8;
}

std::string WithValue(const std::string& bytes, const char* section, const char* key, const char* text) {
    FileText decoded;
    if (!Decode(bytes, &decoded)) return bytes;
    const ProfileText file(std::move(decoded));
    FileText changed = file.file;
    changed.text = file.WithValue(section, key, text);
    return Encoded(changed);
}

int ParseLeadingInt(const char* text, bool* fits, bool* digits) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (digits) *digits = *p >= '0' && *p <= '9';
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
