#include "config/SettingsFile.h"

#include "platform/Owned.h"

#include <climits>
#include <cstdio>
#include <cstring>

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

    explicit ProfileText(const std::string& fileBytes) : bytes(fileBytes), start(0) {
        encoding = EncodingOf(bytes);
        if (bytes.compare(0, 3, utf8Mark) == 0) start = 3;
        for (size_t at = start; at < bytes.size();) {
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

    UINT CodePage() const { return encoding == TextEncoding::utf8 ? CP_UTF8 : CP_ACP; }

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

    // The value: after "=", blanks around it and one pair of enclosing quotes taken off.
    static std::wstring ValueOf(const std::wstring& text) {
        const size_t equals = text.find(L'=');
        if (equals == std::wstring::npos) return std::wstring();
        std::wstring v = Trimmed(text.substr(equals + 1));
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

    // A text of the program (code page) in the file's encoding.
    std::string Encoded(const char* text) const {
        if (encoding != TextEncoding::utf8) return text;
        return Narrowed(Widened(text, std::strlen(text), CP_ACP), CP_UTF8, nullptr);
    }

    const std::string& bytes;
    size_t start;  // after a byte-order mark
    TextEncoding encoding;
    std::vector<Line> lines;
};

}  // namespace

struct SettingsFile::Copy {
    explicit Copy(std::string fileBytes) : bytes(std::move(fileBytes)), text(bytes) {}
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    const std::string bytes;
    const ProfileText text;  // over `bytes`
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
    const DWORD error = GetLastError();
    copy.reset(new Copy(std::move(bytes)));
    SetLastError(error);
    switch (result) {
    case ReadResult::read: return Access::read;
    case ReadResult::missing: return Access::missing;
    case ReadResult::tooLarge: refused = true; return Access::tooLarge;
    default: refused = true; return Access::unreadable;
    }
}

SettingsFile::Stored SettingsFile::Read(const char* section, const char* key) const {
    Stored stored = {false, true, std::string()};
    if (refused || !copy) return stored;
    const ProfileText& text = copy->text;
    const ProfileText::Place place = text.Find(section, key);
    if (place.key == none) return stored;
    stored.found = true;
    stored.text = Narrowed(ProfileText::ValueOf(text.lines[place.key].text), CP_ACP, &stored.lossless);
    return stored;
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
    for (const Value* v : taken) bytes = WithValue(bytes, section, v->key, v->text.c_str());
    return ReplaceWhole(path, bytes);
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
    const bool marked = bytes.compare(0, 3, utf8Mark) == 0;
    const std::string text = marked ? bytes.substr(3) : bytes;
    bool ascii = true;
    for (char c : text) ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    if ((ascii && !marked) || !IsValidUtf8(text)) return TextEncoding::codePage;
    return TextEncoding::utf8;
}

std::string WithValue(const std::string& bytes, const char* section, const char* key, const char* text) {
    const ProfileText file(bytes);
    const ProfileText::Place place = file.Find(section, key);
    const std::string value = file.Encoded(text);
    if (place.key != none) {
        // The key as the line spells it, blanks around it dropped.
        const ProfileText::Line& line = file.lines[place.key];
        size_t first = line.begin, last = line.end;
        for (size_t i = line.begin; i < line.end; ++i)
            if (bytes[i] == '=') { last = i; break; }
        while (first < last && IsBlank(static_cast<unsigned char>(bytes[first]))) ++first;
        while (last > first && IsBlank(static_cast<unsigned char>(bytes[last - 1]))) --last;
        return bytes.substr(0, line.begin) + bytes.substr(first, last - first) + "=" + value + bytes.substr(line.end);
    }
    const std::string newLine = file.Encoded(key) + "=" + value + "\r\n";
    if (place.section != none) {
        const ProfileText::Line& line = file.lines[place.last];
        const std::string lineBreak = line.next == line.end ? "\r\n" : "";
        return bytes.substr(0, line.next) + lineBreak + newLine + bytes.substr(line.next);
    }
    std::string result = bytes;
    if (result.size() > file.start && result.back() != '\n' && result.back() != '\r') result += "\r\n";
    return result + "[" + file.Encoded(section) + "]\r\n" + newLine;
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
