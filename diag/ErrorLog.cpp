#include "diag/ErrorLog.h"

#include "diag/DiagTexts.h"

#include <cstdio>

static void WritePiece(HANDLE file, const std::string& piece) {
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE && !piece.empty())
        WriteFile(file, piece.data(), DWORD(piece.size()), &written, nullptr);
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

std::string ErrorLog::Append(const char* text, int code) {
    return Write(text, diagtexts::otherLabel, code);
}

std::string ErrorLog::AppendRegistration(const char* text, const char* actionName, int code) {
    const std::string label = std::string(diagtexts::registrationStart) + actionName + diagtexts::registrationEnd;
    return Write(text, label.c_str(), code);
}

std::string ErrorLog::Write(const char* text, const char* label, int code) {
    DWORD resolved = code == -1 ? GetLastError() : DWORD(code);

    HANDLE file = CreateFileA(fileName, GENERIC_ALL, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) SetFilePointer(file, 0, nullptr, FILE_END);

    SYSTEMTIME now;
    localTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%d:%d - ", now.wDay, now.wMonth, now.wYear,
                  now.wHour, now.wMinute, now.wSecond);
    WritePiece(file, stamp);
    // The text can be as long as a full path: formed to its length, never cut.
    WritePiece(file, std::string("\"") + text + "\"");
    WritePiece(file, label);
    std::string message = resolved != 0 ? MessageText(resolved) : std::string();
    WritePiece(file, resolved != 0 ? message : std::string("\r\n"));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);

    return message + text;
}
