// error.log in the current directory: one appended line per error, and the text for
// the tray tip that shows the same error.
#pragma once
#include <windows.h>
#include <string>

class ErrorLog {
public:
    ErrorLog() : localTime(GetLocalTime), fileName("error.log") {}

    // Appends "d/m/y h:m:s - ", the quoted text, the single-space label and the system's
    // message for the code ("\r\n" for code 0). Code -1 stands for the last error at the
    // call. Returns the tip text: the message text followed by the text.
    std::string Append(const char* text, int code);
    // The same line for a hotkey whose registration failed: the action it starts, by
    // the name the user knows it by, and the message of the registration's own error.
    std::string AppendRegistration(const char* text, const char* actionName, int code);

    // The system's message text for the code; "Ошибка N\r\n" when there is none.
    static std::string MessageText(DWORD code);

    void (WINAPI* localTime)(LPSYSTEMTIME);  // clock seam for tests
    const char* fileName;

private:
    std::string Write(const char* text, const char* label, int code);
};
