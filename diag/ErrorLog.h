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
    // The same failure again (the same code and `kind`, or text when no kind is given)
    // writes no line: a failing timer would fill the disk with them. The repeats are
    // counted into one summary line (`"text" ещё N раз`, the last repeat's text) when
    // a different line comes or EndRepeats is called.
    std::string Append(const char* text, int code, const char* kind = nullptr);
    // The same line for a hotkey whose registration failed: the action it starts, by
    // the name the user knows it by, and the message of the registration's own error.
    std::string AppendRegistration(const char* text, const char* actionName, int code);

    // The repeated failure has stopped (a save succeeded, the timer stopped, the
    // program ends): its summary line, if it repeated.
    void EndRepeats();

    // The system's message text for the code; "Ошибка N\r\n" when there is none.
    static std::string MessageText(DWORD code);

    void (WINAPI* localTime)(LPSYSTEMTIME);  // clock seam for tests
    const char* fileName;

private:
    std::string Write(const char* text, const char* label, int code, const char* kind);
    void WriteLine(const std::string& text, const char* label, const std::string& message);

    std::string lastFailure;  // code, label and kind of the last line written; "" after EndRepeats
    std::string repeatedText;
    unsigned long repeats = 0;
};
