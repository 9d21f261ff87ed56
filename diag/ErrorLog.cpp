#include "diag/ErrorLog.h"

#include "diag/DiagTexts.h"
#include "platform/Owned.h"

#include <cstdio>

static void WritePiece(const FileHandle& file, const std::string& piece) {
    DWORD written = 0;
    if (file && !piece.empty()) WriteFile(file.Get(), piece.data(), DWORD(piece.size()), &written, nullptr);
}

std::string ErrorLog::MessageText(DWORD code) {
    char* message = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                      FORMAT_MESSAGE_FROM_SYSTEM,
                                  nullptr, code, LANG_USER_DEFAULT,
                                  reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text;
    if (length && message) {
        text.assign(message, length);
    } else {
        char fallback[64];
        std::snprintf(fallback, sizeof fallback, diagtexts::unknownErrorFormat, static_cast<unsigned long>(code));
        text = fallback;
    }
    if (message) LocalFree(message);
    return text;
}

std::string ErrorLog::Append(const char* text, int code, const char* kind) {
    return Write(text, diagtexts::otherLabel, code, kind);
}

std::string ErrorLog::AppendRegistration(const char* text, const char* actionName, int code) {
    const std::string label = std::string(diagtexts::registrationStart) + actionName + diagtexts::registrationEnd;
    return Write(text, label.c_str(), code, nullptr);
}

void ErrorLog::EndRepeats() {
    if (repeats > 0) {
        char count[64];
        const unsigned long lastDigit = repeats % 10, lastTwo = repeats % 100;
        const bool few = lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14);
        std::snprintf(count, sizeof count, diagtexts::repeatedFormat, repeats,
                      few ? diagtexts::timesFew : diagtexts::times);
        WriteLine(repeatedText, diagtexts::otherLabel, count);
    }
    lastFailure.clear();
    repeatedText.clear();
    repeats = 0;
}

std::string ErrorLog::Write(const char* text, const char* label, int code, const char* kind) {
    DWORD resolved = code == -1 ? GetLastError() : DWORD(code);
    std::string message = resolved != 0 ? MessageText(resolved) : std::string();

    const std::string failure = std::to_string(resolved) + "\n" + label + "\n" + (kind ? kind : text);
    if (!lastFailure.empty() && failure == lastFailure) {
        ++repeats;
        repeatedText = text;
        return message + text;
    }
    EndRepeats();
    lastFailure = failure;
    WriteLine(text, label, resolved != 0 ? message : std::string("\r\n"));
    return message + text;
}

void ErrorLog::WriteLine(const std::string& text, const char* label, const std::string& message) {
    const FileHandle file(CreateFileA(fileName, GENERIC_ALL, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (file) SetFilePointer(file.Get(), 0, nullptr, FILE_END);

    SYSTEMTIME now;
    localTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%d:%d - ", now.wDay, now.wMonth, now.wYear,
                  now.wHour, now.wMinute, now.wSecond);
    WritePiece(file, stamp);
    // The text can be as long as a full path: formed to its length, never cut.
    WritePiece(file, "\"" + text + "\"");
    WritePiece(file, label);
    WritePiece(file, message);
}
