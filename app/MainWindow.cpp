#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "app/SettingsDialog.h"
#include "res/resource.h"

namespace {

LRESULT OnDestroy() {
    controller->StopWindowPicker();
    controller->tray.Delete();
    controller->UnregisterAllHotkeys();
    controller->StopVideoGuard();
    controller->SaveSettingsToFile();
    PostQuitMessage(0);
    return 0;
}

// A logoff or shutdown ends the process without WM_DESTROY: the settings, and with them
// the picture counter, are written here so that no later picture replaces an older one.
LRESULT OnEndSession(WPARAM sessionEnds) {
    if (!sessionEnds) return 0;
    controller->StopWindowPicker();
    controller->SaveSettingsToFile();
    controller->StopVideoGuard();
    return 0;
}

void OnExitCommand() {
    controller->UnregisterAllHotkeys();
    SendMessageA(mainWindow, WM_DESTROY, 0, 0);
}

// Menu commands carry their id with a zero high word; control notifications match nothing.
LRESULT OnCommand(WPARAM command) {
    switch (command) {
    case CMD_ABOUT: ShowAboutBox(nullptr); break;
    case CMD_EXIT: OnExitCommand(); break;
    case CMD_SETTINGS: ShowSettingsDialog(); break;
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

LRESULT OnTimer() {
    controller->RunAutoCaptureTick();
    return 0;
}

LRESULT OnTrayNotify(LPARAM mouseMessage) {
    switch (mouseMessage) {
    case WM_RBUTTONDOWN:
        controller->tray.ShowMenu(mainWindow, IDM_POPUPS, POPUP_TRAY);
        break;
    case WM_LBUTTONDOWN:
        controller->ShowNormalTip();
        break;
    case WM_LBUTTONDBLCLK:
        if (controller->onDblShowMain) ShowSettingsDialog();
        else controller->RunAction(actionSelectArea);
        break;
    default:
        break;
    }
    return 0;
}

// The low word of lParam holds the hotkey's modifiers.
LRESULT OnHotkey(WPARAM id, LPARAM keys) {
    controller->RunAction(unsigned(id), LOWORD(keys));
    return 0;
}

void OnTaskbarCreated() {
    controller->tray.Add(mainWindow, apptexts::productTitle, LoadIconA(appInstance, MAKEINTRESOURCEA(IDI_TRAY_NORMAL)));
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!controller) return DefWindowProcA(window, message, wParam, lParam);
    if (taskbarCreatedMsg != 0 && message == taskbarCreatedMsg) {
        OnTaskbarCreated();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_DESTROY: return OnDestroy();
    case WM_ENDSESSION: return OnEndSession(wParam);
    case WM_COMMAND: return OnCommand(wParam);
    case WM_TIMER: return OnTimer();
    case trayCallbackMessage: return OnTrayNotify(lParam);
    case WM_HOTKEY: return OnHotkey(wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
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
