#include "output/SavePath.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

const size_t kMaxName = maxTemplateLength;  // characters in a 260-byte buffer
const size_t kMaxFolderPrefix = 255;        // a folder prefix is formed in 256 bytes

enum TokenKind { kNoToken = -1, kYear, kMonth, kDay, kHour, kMinute, kSecond, kCounter };

struct TokenInfo {
    const char* text;
    bool dateClass;
    int width;  // PadLeft width; 0 leaves the number as it is
};

const TokenInfo kTokens[] = {
    {"$YER", true, 0}, {"$MTH", true, 2}, {"$DAY", true, 2},
    {"$HOR", false, 2}, {"$MIN", false, 2}, {"$SEC", false, 2}, {"$TTL", false, 3},
};

// Which token the four characters at p form (case-sensitive); strncmp stops at the
// terminator, so fewer than four characters never match.
TokenKind TokenAt(const char* p) {
    if (*p != '$') return kNoToken;
    for (int k = 0; k < int(sizeof kTokens / sizeof kTokens[0]); ++k) {
        if (std::strncmp(p, kTokens[k].text, 4) == 0) return TokenKind(k);
    }
    return kNoToken;
}

// The next token that a pass expands, scanning source from *i; kNoToken when the scan
// ends, either at the terminator or at a token of a skipped class, after which the
// pass expands nothing more.
TokenKind NextExpandedToken(const char* source, bool skipDate, bool skipTime, size_t* i) {
    for (; source[*i]; ++*i) {
        TokenKind kind = TokenAt(source + *i);
        if (kind == kNoToken) continue;
        bool skipped = kTokens[kind].dateClass ? skipDate : skipTime;
        return skipped ? kNoToken : kind;
    }
    return kNoToken;
}

// Continues the scan right after an expanded token at *i, so that a token written
// directly behind it is expanded too.
void StepPastToken(size_t* i) {
    *i += 4;
}

// Below 0 the counter names no picture: it reads as 0.
int CounterValue(int counter) {
    return counter > 0 ? counter : 0;
}

// Left-fills text with fill up to width; longer texts stay whole.
void PadLeft(char* text, char fill, size_t width) {
    size_t length = std::strlen(text);
    if (length >= width) return;
    std::memmove(text + (width - length), text, length + 1);
    std::memset(text, fill, width - length);
}

// The value of one token; the clock is read afresh for every token.
void TokenValue(TokenKind kind, void(WINAPI* clock)(LPSYSTEMTIME), int counter,
                char* text /* at least 16 bytes */) {
    SYSTEMTIME now = {};
    clock(&now);
    int value = 0;
    switch (kind) {
    case kYear: value = now.wYear; break;
    case kMonth: value = now.wMonth; break;
    case kDay: value = now.wDay; break;
    case kHour: value = now.wHour; break;
    case kMinute: value = now.wMinute; break;
    case kSecond: value = now.wSecond; break;
    default: value = CounterValue(counter); break;
    }
    std::snprintf(text, 16, "%d", value);
    PadLeft(text, '0', size_t(kTokens[kind].width));
}

// One expansion pass from source into destination (both 260-byte buffers). False,
// with destination emptied, when the result would not fit: nothing is ever cut.
bool ExpandTokens(const char* source, char* destination, bool skipDate, bool skipTime,
                  void(WINAPI* clock)(LPSYSTEMTIME), int counter) {
    size_t length = std::strlen(source);
    if (length > kMaxName) {
        destination[0] = 0;
        return false;
    }
    std::memmove(destination, source, length + 1);
    // The destination after position j is always a copy of the source after i, so
    // j = i + growth.
    std::ptrdiff_t growth = 0;
    size_t i = 0;
    TokenKind kind;
    while ((kind = NextExpandedToken(source, skipDate, skipTime, &i)) != kNoToken) {
        char value[16];
        TokenValue(kind, clock, counter, value);
        size_t valueLength = std::strlen(value);
        size_t j = size_t(std::ptrdiff_t(i) + growth);
        size_t newLength = length - 4 + valueLength;
        if (newLength > kMaxName) {
            destination[0] = 0;
            return false;
        }
        std::memmove(destination + j + valueLength, destination + j + 4, length - (j + 4) + 1);
        std::memcpy(destination + j, value, valueLength);
        length = newLength;
        growth += std::ptrdiff_t(valueLength) - 4;
        StepPastToken(&i);
    }
    return true;
}

// The system takes "/" for a separator as it takes "\\".
bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// How much of a name comes before its last part here: up to and including its last
// separator, 0 when it has none. A stream's ':' after the last one stays part of the
// file's name (unlike LastPartOf).
size_t FolderLengthAtSeparator(const char* name) {
    const char* last = nullptr;
    for (const char* p = name; *p; ++p)
        if (IsSeparator(*p)) last = p;
    return last ? size_t(last - name) + 1 : 0;
}

// How much of a name is its root, which is never created: "C:\", "C:", "\",
// "\\server\share\", or nothing for a name relative to the current directory.
size_t RootLength(const char* name) {
    if (IsSeparator(name[0]) && IsSeparator(name[1])) {
        int separators = 0;
        size_t i = 2;
        for (; name[i] && separators < 2; ++i)
            if (IsSeparator(name[i])) ++separators;
        return i;
    }
    if (IsSeparator(name[0])) return 1;
    if (name[0] && name[1] == ':') return IsSeparator(name[2]) ? 3 : 2;
    return 0;
}

// Makes every missing folder of a name (the text before each separator after its
// root). On success outputFolder becomes the deepest folder, and *madeDeepest tells
// whether this walk made it.
bool CreateFolders(const char* name, char* outputFolder, bool* madeDeepest) {
    *madeDeepest = false;
    // A prefix that would not fit its buffer refuses the walk before anything is made.
    const size_t folderLength = FolderLengthAtSeparator(name);
    if (folderLength > kMaxFolderPrefix + 1) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // Nor is anything made where the folders are no disk's: making one opens its name.
    if (folderLength > 0 && NamesNoDiskFile(std::string(name, folderLength - 1).c_str())) {
        SetLastError(notDiskFileError);
        return false;
    }
    char prefix[kMaxFolderPrefix + 1];
    size_t lastLength = 0;
    bool tookFolder = false;
    bool lastCreated = false;
    const size_t root = RootLength(name);
    for (size_t i = root; name[i]; ++i) {
        if (!IsSeparator(name[i]) || i == 0 || IsSeparator(name[i - 1])) continue;
        std::memcpy(prefix, name, i);
        prefix[i] = 0;
        if (CreateDirectoryA(prefix, nullptr)) {
            lastCreated = true;
        } else if (GetLastError() == ERROR_ALREADY_EXISTS) {
            lastCreated = false;
        } else {
            return false;
        }
        tookFolder = true;
        lastLength = i;
    }
    if (tookFolder) {
        std::memcpy(outputFolder, name, lastLength);
        outputFolder[lastLength] = 0;
        *madeDeepest = lastCreated;
    }
    return true;
}

// Whether the name's folder is `folder`, the one the last name's walk ended in, and is
// there still. Asking costs no call to Wine's server; making each folder of the path
// again costs one a folder.
bool InStandingFolder(const char* name, const char* folder) {
    const size_t length = std::strlen(folder);
    if (!length || std::strncmp(name, folder, length) != 0 || !IsSeparator(name[length])) return false;
    for (const char* p = name + length + 1; *p; ++p)
        if (IsSeparator(*p)) return false;
    const DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A template that names only a folder (nothing, or only the dot, after its last
// backslash) would name its pictures by the format alone ("PNG", " (2)PNG"): they are
// called img + the counter instead. Applied to the expanded template only; the template
// itself stays as the user set it. False when the name would not fit.
const char kDefaultName[] = "img$TTL.";

bool GiveDefaultName(char* expanded) {
    const size_t length = FolderLengthAtSeparator(expanded);
    char* namePart = expanded + length;
    if (namePart[0] != 0 && std::strcmp(namePart, ".") != 0) return true;
    if (length + sizeof kDefaultName - 1 > kMaxName) return false;
    std::memcpy(namePart, kDefaultName, sizeof kDefaultName);
    return true;
}

// A folder becomes a template by its closing backslash, which a drive root such as
// "C:\" already has, and so may a folder from the system (Wine's folder browser gives
// "C:\users\...\Documents\"). False, with the last error set, when that does not fit.
bool EndWithBackslash(char* folder) {
    size_t length = std::strlen(folder);
    if (length <= 3 || folder[length - 1] == '\\') return true;
    if (length + 1 > kMaxName) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    folder[length] = '\\';
    folder[length + 1] = 0;
    return true;
}

// Where " (n)" goes: before the format name, or before the dot in front of it.
size_t SuffixPosition(const char* name, unsigned char format) {
    const size_t length = std::strlen(name);
    const size_t formatLength = std::strlen(PictureFormatName(format));
    if (formatLength == 0 || length < formatLength) return length;
    size_t position = length - formatLength;
    if (position > 0 && name[position - 1] == '.') --position;
    return position;
}

}  // namespace

bool SavePath::SetTemplate(const char* text) {
    char chosen[MAX_PATH] = {};
    if (text && *text) {
        // A template that does not fit is refused whole: the old one stays in force.
        if (std::strlen(text) > maxTemplateLength) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::strcpy(chosen, text);
    } else {
        DWORD length = GetCurrentDirectoryA(MAX_PATH, chosen);
        if (length >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        if (!EndWithBackslash(chosen)) return false;
    }
    UseTemplate(chosen);
    return true;
}

bool SavePath::SetFolder(const char* folder) {
    char chosen[MAX_PATH] = {};
    if (std::strlen(folder) > maxTemplateLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::strcpy(chosen, folder);
    if (!*chosen || !EndWithBackslash(chosen)) return false;
    UseTemplate(chosen);
    return true;
}

void SavePath::UseTemplate(const char* text) {
    std::memset(pathTemplate, 0, MAX_PATH);
    std::strcpy(pathTemplate, text);
    // The date tokens take the date of this moment; a date pass that does not fit
    // leaves folderExpanded empty, which MakeFileName refuses. The date pass ends at
    // the counter (a time-class token), so it never reads it.
    if (ExpandTokens(pathTemplate, folderExpanded, false, true, localTime, 0) &&
        !GiveDefaultName(folderExpanded)) {
        folderExpanded[0] = 0;
    }
}

const char* SavePath::MakeFileName(int& counter, unsigned char format) {
    // Two rounds at most: a folder made new restarts the counter, and the name is built
    // again with it.
    for (int round = 0; round < 2; ++round) {
        // An empty folderExpanded means no template is in force (none set, or its date
        // pass did not fit).
        if (!folderExpanded[0] ||
            !ExpandTokens(folderExpanded, outputName, true, false, localTime, counter)) {
            outputName[0] = 0;
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        // A code that names no format adds nothing; its save fails later and says so.
        const char* formatName = PictureFormatName(format);
        const size_t length = std::strlen(outputName);
        const size_t formatLength = std::strlen(formatName);
        if (length + formatLength > kMaxName) {
            outputName[0] = 0;
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        std::memcpy(outputName + length, formatName, formatLength + 1);
        // Every time: a folder deleted since the last picture is made again. One that
        // cannot be made leaves the name as it is, and the save reports why.
        bool madeDeepest = false;
        if (!InStandingFolder(outputName, outputFolder) && !CreateFolders(outputName, outputFolder, &madeDeepest)) break;
        if (madeDeepest) std::strcpy(newFolder, outputFolder);
        // A folder made new holds no picture of ours until one is saved there: until
        // then its names start at 0, whatever failed before.
        const bool againInNewFolder =
            !restartPending && newFolder[0] && std::strcmp(newFolder, outputFolder) == 0;
        if (!(madeDeepest || againInNewFolder) || counter == 0) break;
        if (!restartPending) counterBeforeRestart = counter;
        restartPending = true;
        counter = 0;
    }
    return outputName;
}

void SavePath::PictureSaved() {
    newFolder[0] = 0;
    restartPending = false;
}

const char* SavePath::MakeNumberedName(int n, unsigned char format) {
    const size_t position = SuffixPosition(outputName, format);
    const int written = std::snprintf(numberedName, sizeof numberedName, "%.*s (%d)%s", int(position), outputName, n,
                                      outputName + position);
    if (written < 0 || size_t(written) >= sizeof numberedName) {
        numberedName[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return numberedName;
}

void SavePath::PictureNotSaved(int& counter) {
    if (restartPending) counter = counterBeforeRestart;
    restartPending = false;
}

bool SavePath::NextFolder(char* folder, int counter) const {
    folder[0] = 0;
    char expanded[MAX_PATH];
    if (!folderExpanded[0] || !ExpandTokens(folderExpanded, expanded, true, false, localTime, counter)) return false;
    size_t length = FolderLengthAtSeparator(expanded);
    if (length == 0) return false;
    // A drive root keeps its backslash: "C:" alone would name the drive's current folder.
    if (!(length == 3 && expanded[1] == ':')) --length;
    expanded[length] = 0;
    std::strcpy(folder, expanded);
    return folder[0] != 0;
}

const char* SavePath::MakeFloppyName(int counter, unsigned char format) {
    int length = std::snprintf(floppyName, MAX_PATH, "A:\\%d%s", CounterValue(counter), PictureFormatName(format));
    if (length < 0 || size_t(length) > kMaxName) {
        floppyName[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return floppyName;
}

bool SavePath::UsesCounter() const {
    size_t i = 0;
    TokenKind kind;
    while ((kind = NextExpandedToken(folderExpanded, true, false, &i)) != kNoToken) {
        if (kind == kCounter) return true;
        StepPastToken(&i);
    }
    return false;
}
