#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "app/MainWindowTimers.h"
#include "app/SettingsDialog.h"
#include "res/resource.h"

namespace {

// Asked once, the exit waits until every menu and dialog open on this thread has
// closed: the window is destroyed from the message loop itself, never from inside a
// nested loop, which would swallow the quit message and keep the process alive.
bool exitRequested = false;

BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // Dialogs, message boxes and the common dialogs: each treats WM_CLOSE as its cancel.
    if (window != mainWindow && lstrcmpA(name, "#32770") == 0) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

void CloseWhatIsOpen() {
    EndMenu();
    EnumThreadWindows(GetCurrentThreadId(), CloseDialog, 0);
}

LRESULT OnDestroy() {
    KillTimer(mainWindow, autoCaptureTimerId);
    KillTimer(mainWindow, closingTimerId);
    controller->StopWindowPicker();
    controller->tray.Delete();
    controller->UnregisterAllHotkeys();
    controller->errorLog.EndRepeats();
    // Before the video aid's teardown: a DirectShow graph that is slow to end (or
    // crashes) under Wine must not cost the user's settings.
    controller->SaveSettingsToFile();
    controller->StopVideoGuard();
    PostQuitMessage(0);
    return 0;
}

// A logoff or shutdown ends the process without WM_DESTROY: the settings, and with them
// the picture counter, are written here so that no later picture replaces an older one.
LRESULT OnEndSession(WPARAM sessionEnds) {
    if (!sessionEnds) return 0;
    controller->StopWindowPicker();
    controller->errorLog.EndRepeats();
    controller->SaveSettingsToFile();
    controller->StopVideoGuard();
    return 0;
}

// Nothing may capture any more: the timer, the picker and the hotkeys stop at once.
void OnExitCommand() {
    if (!exitRequested) {
        exitRequested = true;
        KillTimer(mainWindow, autoCaptureTimerId);
        KillTimer(mainWindow, trayRetryTimerId);
        controller->StopWindowPicker();
        controller->UnregisterAllHotkeys();
        SetTimer(mainWindow, closingTimerId, closingPeriod, nullptr);
    }
    CloseWhatIsOpen();
}

// The user has turned to the program itself: a picker still framing ends without a picture.
void OpenSettings() {
    controller->StopWindowPicker();
    ShowSettingsDialog();
}

// Menu commands carry their id with a zero high word; control notifications match nothing.
LRESULT OnCommand(WPARAM command) {
    switch (command) {
    case CMD_ABOUT: ShowAboutBox(nullptr, controller->FactsForAbout()); break;
    case CMD_EXIT: OnExitCommand(); break;
    case CMD_SETTINGS: OpenSettings(); break;
    case CMD_SNAPSHOT: controller->RunAction(actionSelectArea); break;
    case CMD_SAVE_USUAL: controller->SaveAsUsual(); break;
    case CMD_SAVE_FLOPPY: controller->SaveToFloppy(); break;
    case CMD_SAVE_AS: controller->SaveWithDialog(); break;
    case CMD_SAVE_DISCARD: controller->DiscardCapture(); break;
    case CMD_SAVE_CLIPBOARD: controller->CopyToClipboard(); break;
    default: break;
    }
    return 0;
}

LRESULT OnTimer(WPARAM id) {
    // While the exit waits, only its own timer acts.
    if (exitRequested && id != closingTimerId) return 0;
    switch (id) {
    case closingTimerId: CloseWhatIsOpen(); break;
    case trayRetryTimerId: controller->tray.Retry(); break;
    case idleReleaseTimerId: controller->ReleaseIdleMemory(); break;
    default: controller->RunAutoCaptureTick(); break;  // autoCaptureTimerId
    }
    return 0;
}

LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    const TrayNotification notification = controller->tray.Interpret(wParam, lParam);
    switch (notification.event) {
    case TrayEvent::menu:
        // The picker's frames would stand over the menu and whatever it opens.
        controller->StopWindowPicker();
        controller->tray.ShowMenuAt(mainWindow, IDM_POPUPS, POPUP_TRAY, notification.anchor);
        break;
    case TrayEvent::select:
        controller->ShowNormalTip();
        break;
    case TrayEvent::doubleClick:
        if (controller->onDblShowMain) {
            OpenSettings();
        } else {
            controller->StopWindowPicker();
            controller->RunAction(actionSelectArea);
        }
        break;
    case TrayEvent::none:
        break;
    }
    return 0;
}

// The low word of lParam holds the hotkey's modifiers.
LRESULT OnHotkey(WPARAM id, LPARAM keys) {
    if (id == pickerCancelHotkeyId) controller->StopWindowPicker();
    else controller->RunAction(unsigned(id), LOWORD(keys));
    return 0;
}

// A monitor added, removed or moved: the bitmap kept for the next capture has the old
// layout's size; every capture reads the monitors anew anyway.
LRESULT OnDisplayChange() {
    controller->grabber.ReleaseSpare();
    return 0;
}

void OnTaskbarCreated() {
    controller->tray.Add(mainWindow, apptexts::productTitle, IDI_TRAY_NORMAL);
}

// A close request (a task manager's, for one) ends the program as "Выход" does, also
// while a menu or dialog is open.
LRESULT OnClose() {
    OnExitCommand();
    return 0;
}

// Once the exit is asked for, only what ends the process is handled: no capture, no
// menu, no icon added again.
LRESULT OnMessageWhileExiting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: return OnDestroy();
    case WM_CLOSE: return OnClose();
    case WM_ENDSESSION: return OnEndSession(wParam);
    case WM_TIMER: return OnTimer(wParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!controller) return DefWindowProcA(window, message, wParam, lParam);
    if (exitRequested) return OnMessageWhileExiting(window, message, wParam, lParam);
    if (taskbarCreatedMsg != 0 && message == taskbarCreatedMsg) {
        OnTaskbarCreated();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_DESTROY: return OnDestroy();
    case WM_CLOSE: return OnClose();
    case WM_ENDSESSION: return OnEndSession(wParam);
    case WM_COMMAND: return OnCommand(wParam);
    case WM_TIMER: return OnTimer(wParam);
    case trayCallbackMessage: return OnTrayNotify(wParam, lParam);
    case WM_HOTKEY: return OnHotkey(wParam, lParam);
    case WM_DISPLAYCHANGE: return OnDisplayChange();
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void FinishExitIfRequested() {
    if (exitRequested && mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = apptexts::windowClass;
    return RegisterClassExA(&windowClass) != 0;
}

HWND CreateMainWindow(HINSTANCE instance) {
    return CreateWindowExA(0, apptexts::windowClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                           CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
}
