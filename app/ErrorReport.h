// Where a failure goes: one line of error.log (in the start-up folder, wherever a dialog
// moves the current directory later) and the tray icon's error tip.
#pragma once
#include <windows.h>

#include <string>

#include "app/TrayIcon.h"
#include "diag/ErrorLog.h"

class ErrorReport {
public:
    // startFolder: the current directory at the start, "" when it could not be read.
    ErrorReport(TrayIcon& tray, const std::string& startFolder);
    ErrorReport(const ErrorReport&) = delete;
    ErrorReport& operator=(const ErrorReport&) = delete;

    // One error.log line and the error tip; code -1 stands for the last error. A failure
    // that repeats the last one (the same code and kind, or text) is counted, not
    // written again (ErrorLog::Append).
    void LogError(const char* text, int code, const char* kind = nullptr);
    // The same for a hotkey slot that could not be registered: the line names the slot
    // and carries the registration's own error. `label` is the caller's
    // ("LoadSettingsFromFile:", "SetSettingsFromDlg:").
    void LogHotkeyFailure(const char* label, int slot, DWORD error);
    // The repeated failure has stopped.
    void EndRepeats() { log.EndRepeats(); }

    bool ShowNormalTip();
    bool ShowErrorTip(const char* text);

    ErrorLog& Log() { return log; }
    // error.log in the start-up folder, wherever a dialog moves the current directory.
    const std::string& LogPath() const { return logPath; }

private:
    TrayIcon& tray;
    std::string logPath;
    ErrorLog log;
};
