// The single application object: owns every component for the life of the process and
// is the only code that knows more than one of them.
#pragma once
#include <windows.h>

#include <array>

#include "app/AboutBox.h"
#include "app/MainWindowTimers.h"
#include "app/TrayIcon.h"
#include "capture/ScreenGrabber.h"
#include "capture/WindowPicker.h"
#include "config/AutorunEntry.h"
#include "config/HotkeySlot.h"
#include "config/SettingsFile.h"
#include "diag/ErrorLog.h"
#include "output/ImageEncoders.h"
#include "output/NameReservation.h"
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
// The auto-capture intervals that start: one picture per 100 ms at most, and at least
// one a day.
constexpr int minAutoPause = 100;            // ms
constexpr int maxAutoPause = 24 * 3600000;   // ms

// The action of an entry of the settings dialog's auto-capture list. The list is sorted,
// so its positions 0 to 3 ("Активное окно", "Весь экран", "Клиентскую область",
// "Область") name actions 0, 3, 2 and 4; other stored numbers are actions themselves.
unsigned int ActionOfAutoEntry(int entry);
constexpr unsigned char currentFormat = 255;  // format code: the current compressionType
// A request that no hotkey made: the Ctrl key's physical state decides about the
// where-to-save menu. A hotkey's request carries its own modifiers (MOD_CONTROL, ...).
constexpr UINT notFromHotkey = 0xFFFFFFFFu;

class CaptureController {
public:
    CaptureController();
    // Every component is a member: one controller, never copied.
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    // False when the current directory and "\settings.ini" did not fit the path buffer.
    bool HasSettingsPath() const { return settingsPathFits; }

    void SetFixedArea(int left, int top, int right, int bottom);
    bool ShowNormalTip();
    bool ShowErrorTip(const char* text);
    void DiscardCapture();
    void CountSavedPicture();

    // Dispatcher
    void RunAction(unsigned int action, UINT hotkeyModifiers = notFromHotkey);
    bool OnCaptured(HDC memoryDC, HBITMAP bitmap, UINT hotkeyModifiers = notFromHotkey);
    // After a capture mode: OnCaptured, or, when the grabber holds nothing, the grab's
    // reason in error.log, and no name is taken.
    void OnGrabbed(bool grabbed, UINT hotkeyModifiers = notFromHotkey);
    // A tick of the auto-capture timer: the auto action; an overlay that it opened and
    // the user cancelled stops the auto-capture.
    void RunAutoCaptureTick();
    // The idle timer's end: unless auto-capture runs, the grabber's spare bitmap and the
    // encoders' kept blocks are given back and their threads parked (a capture held stays).
    void ReleaseIdleMemory();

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
    // counted false: a Save As name, which does not move the template's counter.
    bool SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName, unsigned int formatCode,
                     bool counted = true);
    bool SaveAsUsual();
    bool SaveWithDialog();
    bool SaveToFloppy();
    void CopyToClipboard();

    // Hotkeys and settings
    void RegisterAllHotkeys();
    void UnregisterAllHotkeys();
    bool LoadSettingsFromFile();
    bool SaveSettingsToFile();

    // Settings dialog
    void SetDlgFromSettings(HWND dialog);
    void SetSettingsFromDlg(HWND dialog);
    bool BrowseSaveFolder(HWND owner);
    // The folder the next picture would go to, or the current directory while that
    // folder does not exist, in the shell's window.
    void OpenOutputFolder();
    // help\readme.html of the start-up folder or the program's, in the shell's viewer.
    void OpenGuide();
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

    // One error.log line and the error tip; code -1 stands for the last error. A failure
    // that repeats the last one (the same code and kind, or text) is counted, not
    // written again (ErrorLog::Append).
    void LogError(const char* text, int code, const char* kind = nullptr);
    // The same for a hotkey slot that could not be registered: the line names the slot
    // and carries the registration's own error. `text` is the caller's label
    // ("LoadSettingsFromFile:", "SetSettingsFromDlg:").
    void LogHotkeyFailure(const char* text, int slot);
    // The lowest slot before `slot` that has the same combination, or -1.
    int LowerSlotWithSameKey(int slot) const;

    std::array<HotkeySlot, hotkeyCount> hotkeys;  // index = hotkey id = action
    TrayIcon tray;
    ScreenGrabber grabber;
    WindowPicker picker;
    ImageEncoders encoders;
    int areaLeft;
    int areaTop;
    int areaWidth;
    int areaHeight;
    unsigned char onDblShowMain;
    unsigned char captureWithCursor;
    unsigned char captureVideo;
    unsigned char showWhereSaveMenu;
    unsigned char checkMenu;
    unsigned char compressionType;
    unsigned char jpgQuality;
    int totalPictures;
    int inAutoPause;
    int autoAction;
    SavePath savePath;
    // False while the template is the default (the current directory of each start):
    // settings.ini then holds it empty, so that a moved folder takes its pictures along.
    bool templateFromUser;
    SettingsFile settingsFile;
    char currentDirectory[MAX_PATH];
    char errorLogPath[MAX_PATH];  // in the start-up directory, wherever a dialog moves later
    ErrorLog errorLog;
    VideoOverlayGuard videoGuard;

private:
    bool WantsWhereSaveMenu(UINT hotkeyModifiers) const;
    // What the autorun value starts: this module, in the start-up folder.
    autorun::Program AutorunProgram() const;
    // A file that comes with the program (help\readme.html, cap.dat): in the start-up
    // folder, or else beside the program, as an installed one keeps them; the start-up
    // folder's path when neither has it.
    std::string CompanionFile(const char* name) const;
    // Hands a file or folder to the shell; a failure is logged with the target.
    void OpenInShell(const char* target);

    void ShowWhereSaveMenu();
    // Starts the idle wait anew: after every capture and when auto-capture stops.
    void ScheduleIdleRelease();
    void StopAutoCapture();
    int WritePicture(HDC memoryDC, HBITMAP bitmap, unsigned int formatCode, const char* fileName, HANDLE file);
    // counted: the picture moves the counter (the template's and the floppy's names,
    // not a Save As name).
    bool FinishSave(bool written, const char* fileName, bool counted);
    void LogSaveFailure(const char* fileName);
    // templateName: the name is the template's (a folder made new for it restarts the
    // counter only when the picture is saved).
    bool SaveReserved(HDC memoryDC, HBITMAP bitmap, ReservedName target, bool templateName);
    // TOTAL_PICTURES in settings.ini as the next picture will need it, that key alone:
    // a process that ends without "Выход" keeps its counter.
    void StoreCounter(int value);
    // The tray tip names the saved file and the time.
    void ShowSavedTip(const char* fileName);

    bool settingsPathFits;
    // While the where-to-save menu or its Save As dialog is open, the capture the user
    // is placing is pending in the grabber: a further capture would replace it, so
    // capture requests are ignored until the choice is made.
    bool choosingWhereToSave;
    bool autoCaptureRunning;
};
