// End-to-end driver: starts the real glintcatcher.exe in a scratch folder and drives it
// from outside, as a user and the shell would. Everything is observed from outside the
// program: its windows and their texts, files, screen pixels, exit codes, the clipboard.
//
// A scenario is a TEST_F on GlintcatcherApp:
//     WriteSettings(...);             // optional: settings.ini, CP1251 bytes
//     ASSERT_TRUE(Start());           // process up, main window idle in its loop
//     ... PressCombination / OpenTrayMenu / WaitForFile / ReadDialog ...
//     EXPECT_EQ(0, ExitThroughTrayMenu());
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace gce2e {

// Guards for waits: generous, since they only bound a failure.
constexpr DWORD startTimeout = 20000;
constexpr DWORD waitTimeout = 10000;
// The tests' one polling loop (support/TestSupport.h).
using gctest::waitInterval;
using gctest::WaitFor;

// Where the pointer rests while popups open: away from the notification area, so that
// the icon's tip cannot cover a popup.
constexpr POINT restingPoint = {300, 200};

// ---------------------------------------------------------------------------------
// The program's process

// build/tests/e2e/e2e_*.exe -> build/app/glintcatcher.exe (the first app\glintcatcher.exe
// found going up from the test program)
std::string GlintcatcherExe();

class AppProcess {
public:
    AppProcess() = default;
    ~AppProcess();  // kills the process if it still runs
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // CreateProcess of exe with folder as the current directory; does not wait. The
    // command line is the quoted exe unless one is given. A start that Wine reports as
    // ERROR_INTERNAL_ERROR is tried once more, with a line in the test's output.
    bool Launch(const std::string& exe, const std::string& folder, const std::string& commandLine = std::string());
    // Waits until the process's hidden "GC_Window" exists and the process is idle in its
    // message loop. False when it does not get there before the timeout.
    bool WaitUntilReady(DWORD timeout = startTimeout);

    DWORD Id() const { return info.dwProcessId; }
    HANDLE Handle() const { return info.hProcess; }
    HWND MainWindow() const { return mainWindow; }
    bool IsRunning() const;
    // The exit code, or -1 when the process is still running after the timeout.
    long WaitForExit(DWORD timeout = waitTimeout);
    // Ends the process by its handle (never by name) and waits for it.
    void Kill();
    // Once it has ended: waits until none of its windows is left; the failure names them.
    ::testing::AssertionResult WaitUntilWindowsGone(DWORD timeout = waitTimeout) const;

private:
    PROCESS_INFORMATION info = {};
    HWND mainWindow = nullptr;
};

// ---------------------------------------------------------------------------------
// Windows of a process

std::string ClassOf(HWND window);
// WM_GETTEXT, which works across processes (the text arrives in the ANSI code page).
std::string TextOf(HWND window);
// Top-level windows of a process with this class (hidden ones too unless visibleOnly).
std::vector<HWND> ProcessWindows(DWORD processId, const char* className, bool visibleOnly);
// Polls until such a window exists; null after the timeout.
HWND WaitForProcessWindow(DWORD processId, const char* className, bool visibleOnly,
                          DWORD timeout = waitTimeout);
// A sent message that the window's thread has answered: proves that it pumps messages.
bool Answers(HWND window);

// A dialog (#32770) as the user sees it.
struct DialogView {
    HWND window = nullptr;
    std::string caption;
    std::vector<std::string> texts;    // static controls with text, in z-order
    std::vector<std::string> buttons;  // button captions
};
DialogView ReadDialog(HWND dialog);
// Clicks the dialog's enabled button with this id (its BN_CLICKED), e.g. IDOK; false when
// there is none. By id, since the captions of standard buttons follow the system's language.
bool PressDialogButton(HWND dialog, int id);

// ---------------------------------------------------------------------------------
// Keyboard, mouse and global hotkeys

struct KeyCombination {
    UINT modifiers = 0;  // MOD_ALT | MOD_CONTROL | MOD_SHIFT
    UINT key = 0;        // virtual-key code
};
// From the hotkey control's encoding that settings.ini stores (Shift 0x01, Ctrl 0x02,
// Alt 0x04, extended 0x08 in the high byte).
KeyCombination FromControlForm(WORD code);
std::string Describe(const KeyCombination& combination);

// Real keyboard input (SendInput): modifiers down, key down and up, modifiers up.
void PressCombination(const KeyCombination& combination);
void PressKey(UINT key);
// Puts the pointer on a screen point (SetCursorPos) and lets the window below see real
// motion there (SendInput of a motion of no distance).
void MoveMouseTo(POINT at);
// A real click (SendInput buttons) at a screen point; right selects the right button.
void ClickAt(POINT at, bool right, bool twice = false);

// A key held down, or released again (SendInput).
void HoldKey(UINT key, bool down);

// X-level pointer: xdotool, a Unix program that Wine starts natively for its Unix path,
// moves the X pointer and presses its buttons as a real mouse would. Each call returns
// once xdotool has finished; false (failure recorded) when it could not run or did not
// finish. (Keys stay with SendInput: without a window manager the X focus follows the
// window Wine activated last, and an X-level key now and then never reaches Wine.)
bool Xdotool(const std::string& arguments);
// A Unix shell command (sh -c), run to its end as Xdotool runs xdotool.
bool UnixCommand(const std::string& command);
// The Windows point at the X root window's (0, 0): the virtual screen's top-left corner
// (on several monitors the primary one's (0, 0) lies inside the X screen). Points given
// to the X-level calls are Windows screen coordinates.
POINT XRootOrigin();
// The pointer moved to a screen point; waits until the desktop sees it there.
bool XMoveTo(POINT at);
// The left (1) or right (3) button pressed or released where the pointer is.
bool XButton(int button, bool down);
// A click of the button at a screen point.
bool XClickAt(POINT at, int button = 1);

// Runs commands in a Unix shell (/bin/sh -c, their output dropped), as a user at the
// machine would (mounting a small file system, say); their exit status, or -1 when the
// shell could not run or did not end before the timeout. No double quotes in them.
int RunUnixShell(const std::string& commands, DWORD timeout = waitTimeout);

// Whether the combination is free: registers it for a moment on the driver's thread.
bool CanRegisterHotkey(const KeyCombination& combination);

// A combination held by the driver, as another program would hold it, until destroyed.
class HeldHotkey {
public:
    explicit HeldHotkey(const KeyCombination& combination);
    ~HeldHotkey();
    HeldHotkey(const HeldHotkey&) = delete;
    HeldHotkey& operator=(const HeldHotkey&) = delete;
    bool Held() const { return held; }

private:
    int id;
    bool held;
};

// ---------------------------------------------------------------------------------
// Files and the clipboard

// Waits until the file exists, is not empty, its size stayed the same between two looks
// and it can be opened exclusively, i.e. its writer is done with it.
bool WaitForFile(const std::string& path, DWORD timeout = waitTimeout);
// The file's bytes as a string ("" when it is missing).
std::string ReadBytes(const std::string& path);
// Files below folder (recursively) whose names end with ending (case-insensitive).
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& ending);
// The clipboard's CF_BITMAP as pixels; false when there is none.
bool ClipboardPixels(gctest::Pixels* out);
// A text's line breaks made visible, for a failure message about a file's lines.
std::string ShowLineBreaks(const std::string& text);
// How a process started in folder names its current directory (the platform's form of
// the path, as the program writes it into settings.ini).
std::string AsCurrentDirectory(const std::string& folder);

// The program's value under the user's Run key, or "(none)"; HKEY_LOCAL_MACHINE for the
// machine-wide one, where an older version kept it. Setting it, and its removal from both.
std::string AutorunValue(HKEY root = HKEY_CURRENT_USER);
void SetAutorunValue(HKEY root, const std::string& command);
void RemoveAutorunValue();

// ---------------------------------------------------------------------------------
// Menus

struct MenuEntry {
    UINT id = 0;
    std::string text;
    bool separator = false;
    bool popup = false;
};
// The items of a sub-menu of a menu resource in glintcatcher.exe, read in the driver's
// own process (a menu of another process cannot be read from outside).
std::vector<MenuEntry> ProgramMenu(int menuId, int subMenu);
std::string Describe(const std::vector<MenuEntry>& entries);

// The visible popup menu window (#32768) of a process; null after the timeout.
HWND WaitForPopupMenu(DWORD processId, DWORD timeout = waitTimeout);
// Waits until the process shows no popup menu any more.
bool WaitForNoPopupMenu(DWORD processId, DWORD timeout = waitTimeout);

// What a popup shows on screen.
struct PopupView {
    RECT rect = {};
    gctest::Pixels pixels;
};
PopupView ViewOf(HWND window);
// Tracks the same sub-menu in the driver's own process at the same point and records
// how it looks, then closes it: the reference for the program's popup.
bool ViewOfOwnPopup(int menuId, int subMenu, POINT at, PopupView* out);
// Waits until the program's popup looks like the reference; "" when it does, else the
// last difference seen.
std::string CompareWithPopup(HWND popup, const PopupView& expected, DWORD timeout = waitTimeout);

// Chooses the entry at position (separators count) by keyboard, as a user would: Down
// once per selectable entry up to it, then Enter.
void ChooseByKeyboard(const std::vector<MenuEntry>& entries, size_t position);

// ---------------------------------------------------------------------------------
// The notification area of the Wine desktop's taskbar

// One notification as a version 4 shell sends it to the program's window, without
// waiting (SendNotifyMessage): the tray callback message with the event (NIN_SELECT,
// NIN_KEYSELECT, WM_CONTEXTMENU, a mouse message) in lParam's low word, the icon id in its
// high word and the anchor point in wParam.
void SendTrayEvent(HWND window, UINT event, POINT anchor);
// The sequence a version 4 shell sends for a press of a mouse button on the icon at
// `at`: a left click is WM_LBUTTONDOWN, WM_LBUTTONUP and NIN_SELECT; the second press of
// a double-click WM_LBUTTONDBLCLK, WM_LBUTTONUP and NIN_SELECT; a right click
// WM_RBUTTONDOWN, WM_RBUTTONUP and WM_CONTEXTMENU.
void SendTrayMouseTo(HWND window, UINT mouseMessage, POINT at);

// What a place of the notification area shows: icon 130 (teal camera), icon 137 (red
// disc), something else, or nothing.
enum class TrayPicture { nothing, normalIcon, errorIcon, other };
const char* Describe(TrayPicture picture);

HWND Taskbar();  // "Shell_TrayWnd"
// The pictures of the notification area's places, from the right end (the first icon
// added) leftwards, with their screen rectangles.
struct TrayPlace {
    RECT rect = {};
    TrayPicture picture = TrayPicture::nothing;
};
std::vector<TrayPlace> TrayPlaces();
// The place showing icon 130 or 137 (the program's, since the driver adds no icons);
// false when neither is shown.
bool FindProgramTrayIcon(TrayPlace* out);
// What the program's icon shows now (nothing when neither of its icons is shown).
TrayPicture ProgramTrayPicture();
// Polls until the program's icon shows the picture (nothing: until it is gone); the
// failure names what the notification area showed instead.
::testing::AssertionResult TrayIconShows(TrayPicture picture, DWORD timeout = waitTimeout);
// The notifications (balloons) that the notification area shows: under Wine, visible
// tooltips of the shell's process with the TTS_BALLOON style; WM_GETTEXT gives the text.
std::vector<HWND> ShownBalloons();
// Polls until one is shown; null after the timeout.
HWND WaitForBalloon(DWORD timeout = waitTimeout);
// Hovers the program's icon with the real mouse and reads the tip that the shell shows;
// "" when no tip appeared. Moves the mouse away again afterwards.
std::string ReadTrayTip(DWORD timeout = waitTimeout);

// ---------------------------------------------------------------------------------
// Dialogs of the program and their controls (Dialogs.cpp)

// Visible dialogs (#32770) of a process with this caption.
std::vector<HWND> DialogsOf(DWORD processId, const std::string& caption);
// Polls until there is one; null after the timeout.
HWND WaitForDialog(DWORD processId, const std::string& caption, DWORD timeout = waitTimeout);
// Polls until the window no longer exists.
bool WaitUntilGone(HWND window, DWORD timeout = waitTimeout);
// Polls until the window is the foreground window.
bool WaitForForeground(HWND window, DWORD timeout = waitTimeout);

// What the user types or picks, control by control. Edits and hotkey controls take the
// text or the combination as their own messages set it; lists select as a mouse pick
// does, telling the dialog (CBN_SELCHANGE).
void SetFieldText(HWND dialog, int id, const std::string& text);
std::string FieldText(HWND dialog, int id);
void SetHotkeyField(HWND dialog, int id, WORD controlCode);
WORD HotkeyField(HWND dialog, int id);
void SelectListEntry(HWND dialog, int id, int position);
int SelectedListEntry(HWND dialog, int id);
std::string ListEntryText(HWND dialog, int id, int position);
bool IsChecked(HWND dialog, int id);
// A click on a button, check box or radio button, answered before this returns.
void Click(HWND dialog, int id);
// A menu item of the dialog's menu bar chosen: the command it sends.
void ChooseMenuCommand(HWND dialog, int command);
// Clicks into the control with the real mouse, so that it has the keyboard focus.
bool ClickInto(HWND dialog, int id);

// A value of settings.ini's [SETTINGS] section ("" when missing).
std::string IniValue(const std::string& file, const std::string& key);

// ---------------------------------------------------------------------------------
// Another program's windows (tests/e2e/windows_helper): a plain top-level window, one
// with a button, an MDI frame with a child, one with a menu bar, each painted with a
// pattern of its own.

class WindowsHelper {
public:
    // Starts gc_windows_helper.exe (beside the test program) and waits until its windows
    // are shown and painted; false (failure recorded) when they are not.
    bool Start(const std::string& folder);
    // Every window takes the next pattern; returns once the helper has painted it.
    bool Repaint();
    // The helper's thread sleeps for the time given (a hung program); true once it does.
    bool Hang(DWORD milliseconds);
    // A backdrop of one colour, or of a busy pattern, behind all windows over the whole
    // virtual screen, as a wallpaper would be; returns once it is painted. Hidden again
    // with HideBackdrop.
    bool ShowBackdrop(COLORREF colour);
    bool ShowBusyBackdrop();
    bool HideBackdrop();

    HWND pattern = nullptr;     // top-level, GC_HelperPattern
    HWND buttonHost = nullptr;  // top-level, GC_HelperButtonHost
    HWND button = nullptr;      // child of buttonHost
    HWND frame = nullptr;       // top-level MDI frame, GC_HelperFrame
    HWND child = nullptr;       // its active MDI child
    HWND groupHost = nullptr;   // top-level, GC_HelperGroupHost
    HWND groupBox = nullptr;    // its group box, in front of the button inside it
    HWND groupButton = nullptr; // the button inside the group box
    HWND menuHost = nullptr;    // top-level with a menu bar, GC_HelperMenuHost
    AppProcess process;
};

RECT WindowRect(HWND window);
// A point inside a screen rectangle, dx, dy from its top-left corner.
POINT Inside(const RECT& r, int dx = 10, int dy = 10);
gctest::Pixels ScreenPixels(const RECT& r);
// The part of a picture of the screen (taken at the origin) that a rectangle covers.
gctest::Pixels Crop(const gctest::Pixels& screen, const RECT& r);

// ---------------------------------------------------------------------------------
// The cues of the overlay and the picker on the screen (Cues.cpp)

// The two tones every cue is drawn in, as screen pixels.
constexpr uint32_t darkTone = 0x000000;
constexpr uint32_t lightTone = 0xFFFFFF;

// A picture of part of the screen, looked at in screen coordinates.
struct ScreenShot {
    RECT area = {};
    gctest::Pixels pixels;
    bool Holds(POINT p) const { return PtInRect(&area, p) != FALSE; }
    uint32_t At(POINT p) const { return pixels.At(p.x - area.left, p.y - area.top); }
};
ScreenShot TakeScreenShot(const RECT& area);
// The system DPI, and the narrowest cue to be seen at it: 2 pixels at 96 DPI, scaled.
int ScreenDpi();
int NarrowestCue();
// "" when the shot shows the frozen screen with nothing but a cross through p across the
// monitor: lines at least the narrowest cue wide, in both tones and nothing else, and
// every other pixel as it was frozen. Otherwise what differs.
std::string CrossShown(const ScreenShot& frozen, const ScreenShot& shot, POINT p, const RECT& monitor);
// "" when the shot shows the frozen screen inside the band, a frame of both tones at
// least the narrowest cue wide around it on every side, and, when `label` is given, one
// thing more beside the pointer and off the band, whose rectangle comes back there;
// without `label`, nothing more.
std::string FrameShown(const ScreenShot& frozen, const ScreenShot& shot, const RECT& band, POINT pointer,
                       RECT* label);
// "" when the label's text is `text` as 9-point Tahoma at the screen's DPI shows it.
std::string LabelReads(const ScreenShot& shot, const RECT& label, const std::wstring& text);
// Writes the shot as NAME.bmp into the folder GC_TEST_SCREENSHOTS names (Windows path),
// for a person to look at; nothing when it is not set.
void KeepScreenShot(const std::string& name, const ScreenShot& shot);

// ---------------------------------------------------------------------------------
// The fixture

class GlintcatcherApp : public ::testing::Test {
protected:
    void TearDown() override;

    const std::string& Folder() const { return folder.Path(); }
    std::string PathOf(const std::string& name) const { return folder / name; }
    // settings.ini in the scratch folder, exactly these bytes (CP1251).
    void WriteSettings(const std::string& bytes);
    // A file of the scratch folder as bytes ("" when missing).
    std::string ReadFile(const std::string& name) const { return ReadBytes(PathOf(name)); }
    bool HasFile(const std::string& name) const { return gctest::FileExists(PathOf(name)); }

    // Starts glintcatcher.exe (or exe, with the command line) in the scratch folder (or
    // the folder given) and waits until it is ready; false,
    // with the reason recorded as a failure, when it does not get there. Once the
    // program has ended, Start() starts it anew as the first process.
    bool Start(const std::string& exe = std::string(), const std::string& commandLine = std::string(),
               const std::string& startFolder = std::string());
    // Starts a further process in the same folder without waiting for anything; exe and
    // its command line can be given.
    AppProcess* Launch(const std::string& exe = std::string(), const std::string& commandLine = std::string(),
                       const std::string& startFolder = std::string());
    // A copy of glintcatcher.exe alone (no help, no cap.dat beside it) in a new folder of
    // the scratch folder; its path, "" (failure recorded) when it cannot be made.
    std::string CopyOfProgram(const std::string& subfolder);

    AppProcess& App() { return *processes.front(); }
    HWND Window() { return App().MainWindow(); }

    // What a version 4 shell sends the program for a press of a mouse button on its icon
    // (SendTrayMouseTo): WM_LBUTTONDOWN a left click, WM_LBUTTONDBLCLK the second press
    // of a double-click, WM_RBUTTONDOWN a right click at `at`.
    void SendTrayMouse(UINT mouseMessage, POINT at = restingPoint);
    // Right button on the icon, then the popup menu that opens; null (failure recorded)
    // when none opens. The pointer is first put at `at`, where the popup opens.
    HWND OpenTrayMenu(POINT at = restingPoint);
    // "Выход", the last item of the tray menu, chosen by keyboard; returns the exit code,
    // or -1 (failure recorded) when the process did not end.
    // The menu opens at `at`.
    long ExitThroughTrayMenu(POINT at = restingPoint);
    // The tray menu's item with this text, chosen by keyboard.
    bool ChooseTrayItem(const std::string& text);
    // "Настройка" from the tray menu; the visible settings dialog, or null (failure
    // recorded).
    HWND OpenSettingsDialog();
    // A value of the scratch folder's settings.ini.
    std::string Stored(const std::string& key) const { return IniValue(PathOf("settings.ini"), key); }

private:
    gctest::ScratchDir folder{"gc-e2e"};
    std::vector<std::unique_ptr<AppProcess>> processes;
};

}  // namespace gce2e
