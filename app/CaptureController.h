// The application object: owns every component for the life of the process and is the
// only code that knows more than one of them. The windows hand it the hidden main
// window; it never knows a window's code.
#pragma once
#include <windows.h>

#include <array>
#include <string>

#include "app/AboutFacts.h"
#include "app/ErrorReport.h"
#include "app/MainWindowTimers.h"
#include "app/PictureSaver.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "app/ShellLauncher.h"
#include "app/TrayIcon.h"
#include "capture/AreaSelection.h"
#include "capture/ScreenGrabber.h"
#include "capture/WindowPicker.h"
#include "config/AutorunEntry.h"
#include "config/HotkeySlot.h"
#include "output/ImageEncoders.h"
#include "output/SavePath.h"
#include "video/VideoOverlayGuard.h"

// Numbered capture requests; hotkey slot i carries action i.
enum CaptureAction : unsigned int {
    actionActiveWindow = 0,
    actionActiveChild = 1,
    actionClientArea = 2,
    actionDesktop = 3,
    actionFixedArea = 4,
    actionWindowPicker = 5,
    actionSelectArea = 6,
    actionStartAuto = 7,
    actionStopAuto = 8,
};

// Esc, held as a hotkey of the main window while the window picker frames, ends it;
// beyond the slots' ids 0 to 8.
constexpr int pickerCancelHotkeyId = 0x100;
// Esc, held the same way while a delayed capture waits, cancels it.
constexpr int delayCancelHotkeyId = 0x101;
// No capture waits for its delay.
constexpr unsigned int noDelayedAction = 0xFFFFFFFFu;
// The auto-capture intervals that start: one picture per 100 ms at most, and at least
// one a day.
constexpr int minAutoPause = 100;            // ms
constexpr int maxAutoPause = 24 * 3600000;   // ms

// The action of an entry of the settings dialog's auto-capture list. The list is sorted,
// so its positions 0 to 3 ("Активное окно", "Весь экран", "Клиентскую область",
// "Область") name actions 0, 3, 2 and 4; other stored numbers are actions themselves.
unsigned int ActionOfAutoEntry(int entry);
// A request that no hotkey made: the Ctrl key's physical state decides about the
// where-to-save menu. A hotkey's request carries its own modifiers (MOD_CONTROL, ...).
constexpr UINT notFromHotkey = 0xFFFFFFFFu;

using HotkeyCodes = std::array<WORD, hotkeyCount>;  // control form, by slot

class CaptureController {
public:
    explicit CaptureController(HINSTANCE instance = GetModuleHandleA(nullptr));
    // Every component is a member: one controller, never copied.
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    // False when the current directory and "\settings.ini" did not fit the path buffer.
    bool HasSettingsPath() const { return store.HasPath(); }
    // The hidden main window: the hotkeys, the timers, the menus and the clipboard are its.
    void AttachWindow(HWND mainWindow);
    HWND Window() const { return window; }
    HINSTANCE Instance() const { return instance; }

    void SetFixedArea(int left, int top, int right, int bottom);
    bool ShowNormalTip() { return report.ShowNormalTip(); }
    bool ShowErrorTip(const char* text) { return report.ShowErrorTip(text); }
    void DiscardCapture();
    // Names never replace a picture, so the counter can start again at once.
    void ResetCounter() { settings.totalPictures = 0; }

    // Dispatcher
    void RunAction(unsigned int action, UINT hotkeyModifiers = notFromHotkey);
    // A capture the user asks for (a hotkey, "Снимок", the tray's double-click). With a
    // capture delay, actions 0 to 4 and 6 wait that long, the tray tip counting down; the
    // same action asked again, or Esc, cancels the wait, and another capture action
    // meanwhile takes the waiting one's place with a wait of its own. The window picker
    // (its second press is already the moment the user chose) and the auto-capture's
    // start and stop run at once, and leave a wait as it is.
    void RequestAction(unsigned int action, UINT hotkeyModifiers = notFromHotkey);
    // The delay's timer: the tip's count, or the capture once the time is up.
    void OnDelayTick();
    // The waiting capture is dropped: nothing is captured or counted, the tip is back.
    void CancelDelayedCapture();
    bool IsDelaying() const { return delayedAction != noDelayedAction; }
    // The notification's file in its folder, selected (a click on the notification).
    void ShowNotifiedFile() { shell.ShowInFolder(saver.NoticeFile()); }
    bool OnCaptured(HDC memoryDC, HBITMAP bitmap, UINT hotkeyModifiers = notFromHotkey);
    // After a capture mode, which says whether the grabber holds a capture: OnCaptured,
    // or else the grab's reason in error.log, and no name is taken.
    void OnGrabbed(bool grabbed, UINT hotkeyModifiers = notFromHotkey);
    // A tick of the auto-capture timer: the auto action; an overlay that it opened and
    // the user cancelled stops the auto-capture.
    void RunAutoCaptureTick();
    // The idle timer's end: unless auto-capture runs, the grabber's spare bitmap and the
    // encoders' kept blocks are given back and their threads parked (a capture held stays).
    void ReleaseIdleMemory();
    // A monitor added, removed or moved: the bitmap kept for the next capture has the
    // old layout's size.
    void ForgetScreenLayout() { grabber.ReleaseSpare(); }

    // Interactive captures: the area-selection overlay and the window picker
    // How the overlay ended (overlayDone, overlayCancelled, ...).
    // afterTrayMenu: the request came from the tray, whose menu and tip may still stand on
    // the screen; the overlay waits until they are gone before it freezes the screen.
    INT_PTR SelectAndCapture(UINT hotkeyModifiers = notFromHotkey, bool afterTrayMenu = false);
    // The overlay for the settings dialog's "+" button: a release stores the dragged
    // rectangle as the fixed area, nothing is captured. False when it ended otherwise
    // (Esc, the menu) and nothing was stored.
    bool PickFixedArea();
    void ToggleWindowPicker(UINT hotkeyModifiers = notFromHotkey);
    // Esc, the tray icon, the settings dialog or the exit while the picker tracks: the
    // thread ends, the frames go and Esc is let go, nothing is captured. Returns the
    // window framed last (null when the picker was not tracking).
    HWND StopWindowPicker();

    // Save destinations
    bool SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName, unsigned int formatCode,
                     bool counted = true) {
        return saver.SaveCapture(memoryDC, bitmap, fileName, formatCode, counted);
    }
    bool SaveAsUsual() { return saver.SaveAsUsual(); }
    bool SaveWithDialog() { return saver.SaveWithDialog(choosingWhereToSave); }
    bool SaveToFloppy() { return saver.SaveToFloppy(); }
    void CopyToClipboard() { saver.CopyToClipboard(window); }

    // Hotkeys and settings
    void RegisterAllHotkeys();
    void UnregisterAllHotkeys();
    bool LoadSettingsFromFile();
    bool SaveSettingsToFile();
    // The counter timer's tick: a failed write of the counter tried again.
    void RetryCounter() { store.RetryCounter(); }

    // The settings dialog's OK: the edited options take effect at once (all but the
    // counter, which moves with the pictures meanwhile) and are saved; the hotkeys are
    // assigned anew, the grabber gets its options, the autorun value is written or
    // deleted, the video aid runs or is suspended.
    void ApplySettings(const Settings& edited, const HotkeyCodes& hotkeyCodes, bool autorun);
    // The folder browser; the chosen folder is the template at once.
    bool BrowseSaveFolder(HWND owner);
    // The open settings dialog, or null: it shows the counter of each saved picture,
    // and its keys work while the guide's launcher is waited for.
    void SetOpenDialog(HWND dialog) { openDialog = dialog; }
    HWND OpenDialog() const { return openDialog; }
    void OpenOutputFolder() { shell.OpenOutputFolder(savePath, settings.totalPictures); }
    void OpenGuide() { shell.OpenGuide(); }
    // Where this run's guide, settings.ini and error.log are, for the About box.
    AboutFacts FactsForAbout() const;

    // Autorun
    void WriteAutorun();
    void DeleteAutorun();
    bool IsAutorunSet();

    // Video aid
    void StartVideoGuard();
    // The option switched off: the playback stops and is kept, so that switching the
    // option on again resumes it instead of building another.
    void SuspendVideoGuard();
    // The end of the process's use of it: stopped and released.
    void StopVideoGuard();

    void LogError(const char* text, int code, const char* kind = nullptr) { report.LogError(text, code, kind); }
    // The repeated failure has stopped (the program or the session ends).
    void EndRepeats() { report.EndRepeats(); }

    // The parts, for the windows and for tests.
    Settings& CurrentSettings() { return settings; }
    const Settings& CurrentSettings() const { return settings; }
    HotkeySlots& Hotkeys() { return hotkeys; }
    TrayIcon& Tray() { return tray; }
    ScreenGrabber& Grabber() { return grabber; }
    WindowPicker& Picker() { return picker; }
    ImageEncoders& Encoders() { return encoders; }
    SavePath& Path() { return savePath; }
    ErrorLog& Log() { return report.Log(); }
    const std::string& StartFolder() const { return startFolder; }

private:
    bool WantsWhereSaveMenu(UINT hotkeyModifiers) const;
    // What the autorun value starts: this module, in the start-up folder.
    autorun::Program AutorunProgram() const;
    void ShowWhereSaveMenu();
    // Starts the idle wait anew: after every capture and when auto-capture stops.
    void ScheduleIdleRelease();
    void StopAutoCapture();
    // The options the grabber works with, handed over whenever they change.
    void HandGrabberItsOptions();
    void ShowCountdown(int seconds);
    // The tip the wait replaced comes back; the timer and Esc are let go.
    void EndDelay();

    HINSTANCE instance;
    HWND window;
    std::string startFolder;  // the current directory at the start, "" when unknown
    TrayIcon tray;
    ErrorReport report;
    HotkeySlots hotkeys;
    ScreenGrabber grabber;
    WindowPicker picker;
    AreaOverlay areaOverlay;
    ImageEncoders encoders;
    Settings settings;
    SavePath savePath;
    SettingsStore store;
    HWND openDialog;
    PictureSaver saver;
    ShellLauncher shell;
    VideoOverlayGuard videoGuard;
    // While the where-to-save menu or its Save As dialog is open, the capture the user
    // is placing is pending in the grabber: a further capture would replace it, so
    // capture requests are ignored until the choice is made.
    bool choosingWhereToSave;
    bool autoCaptureRunning;
    bool idleReleasePending;
    // The capture waiting for its delay: its action and modifiers, when the wait began
    // (GetTickCount), the seconds the tip shows, and the tip it replaced.
    unsigned int delayedAction;
    UINT delayedModifiers;
    DWORD delayStart;
    int shownSeconds;
    std::string tipBeforeDelay;
};
