// settings.ini and the options: all of them, the corrections, the template and the
// hotkeys, read once at start-up and written back in full; the counter also alone,
// after each picture.
#pragma once
#include <array>
#include <string>

#include "app/ErrorReport.h"
#include "app/MainWindowTimers.h"
#include "app/Settings.h"
#include "config/HotkeySlot.h"
#include "config/SettingsFile.h"
#include "output/SavePath.h"
#include "platform/KeptThread.h"

using HotkeySlots = std::array<HotkeySlot, hotkeyCount>;  // index = hotkey id = action

class SettingsStore {
public:
    // The file is settings.ini in the start-up folder (`startFolder`, "" when unknown).
    SettingsStore(ErrorReport& report, const std::string& startFolder);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // False when the start-up folder and "\settings.ini" did not fit the path buffer.
    bool HasPath() const { return pathFits; }

    // Every key by the rule of its kind; a stored text other than what the program
    // writes for the value in use is one error.log line, and stays in the file until
    // that value changes. The hotkeys are assigned (registered) as they are read; the
    // template is set into `path`, and `settings.pathTemplate` is what it holds.
    void Load(Settings& settings, SavePath& path, HotkeySlots& hotkeys);
    bool Save(const Settings& settings, const HotkeySlots& hotkeys);
    // TOTAL_PICTURES alone, as the next picture will need it: a process that ends
    // without "Выход" keeps its counter. A write that fails (another program holds the
    // file) is one error.log line, and is tried again at the next picture, at the main
    // window's counter timer (RetryCounter) and at exit, until one succeeds.
    void StoreCounter(int value);
    // The same write beside other work, on a thread of the store's own: FinishCounter
    // waits for it and reports a failure as StoreCounter does. Nothing else may use the
    // store in between.
    void StartCounter(int value);
    void FinishCounter();
    // For a long wait: gives back the writing thread's stack and keeps the thread.
    void Park() { writer.Park(); }
    // The counter timer's tick: the pending write, if one is pending.
    void RetryCounter();
    // The window whose counter timer retries a failed write.
    void AttachWindow(HWND mainWindow) { window = mainWindow; }

    const char* Path() const { return file.path; }

private:
    // What a write of the counter came to: stored, or one error.log line and the retry.
    void CounterWritten(bool written, DWORD error);
    static void WriteAhead(void* store);

    ErrorReport& report;
    SettingsFile file;
    bool pathFits;
    HWND window;
    bool counterPending;
    int pendingCounter;  // the last value asked for
    KeptThread writer;
    bool writing = false;  // a write started and not yet finished
    bool aheadWritten = false;
    DWORD aheadError = 0;
};
