#include "app/MainWindow.h"

#include "app/AppTexts.h"
#include "app/MainWindowTimers.h"
#include "res/resource.h"

namespace {

BOOL CALLBACK CloseDialog(HWND window, LPARAM mainWindow) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // Dialogs, message boxes and the common dialogs: each treats WM_CLOSE as its cancel.
    if (window != reinterpret_cast<HWND>(mainWindow) && lstrcmpA(name, "#32770") == 0)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

const MainWindow::Route MainWindow::routes[] = {
    {WM_DESTROY, &MainWindow::OnDestroy},
    {WM_CLOSE, &MainWindow::OnClose},
    {WM_ENDSESSION, &MainWindow::OnEndSession},
    {WM_COMMAND, &MainWindow::OnCommand},
    {WM_TIMER, &MainWindow::OnTimer},
    {trayCallbackMessage, &MainWindow::OnTrayNotify},
    {WM_HOTKEY, &MainWindow::OnHotkey},
    {WM_DISPLAYCHANGE, &MainWindow::OnDisplayChange},
};

const MainWindow::Route MainWindow::routesWhileExiting[] = {
    {WM_DESTROY, &MainWindow::OnDestroy},
    {WM_CLOSE, &MainWindow::OnClose},
    {WM_ENDSESSION, &MainWindow::OnEndSession},
    {WM_TIMER, &MainWindow::OnTimer},
};

MainWindow::MainWindow(CaptureController& controller)
    : controller(controller),
      about(controller.Instance()),
      settingsDialog(controller, about),
      window(nullptr),
      taskbarCreatedMessage(0),
      exitRequested(false) {}

bool MainWindow::Create() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = controller.Instance();
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = apptexts::windowClass;
    RegisterClassExA(&windowClass);
    window = CreateWindowExA(0, apptexts::windowClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                             nullptr, nullptr, controller.Instance(), this);
    if (window) controller.AttachWindow(window);
    return window != nullptr;
}

void MainWindow::ListenForTaskbar() {
    taskbarCreatedMessage = RegisterWindowMessageA(apptexts::taskbarCreated);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    MainWindow* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Before WM_NCCREATE, and for a window created without its object.
    if (!self || !self->window) return DefWindowProcA(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

LRESULT MainWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!exitRequested && taskbarCreatedMessage != 0 && message == taskbarCreatedMessage) {
        OnTaskbarCreated();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (exitRequested) {
        for (const Route& route : routesWhileExiting)
            if (route.message == message) return (this->*route.handler)(wParam, lParam);
    } else {
        for (const Route& route : routes)
            if (route.message == message) return (this->*route.handler)(wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void MainWindow::CloseWhatIsOpen() {
    EndMenu();
    EnumThreadWindows(GetCurrentThreadId(), CloseDialog, reinterpret_cast<LPARAM>(window));
}

LRESULT MainWindow::OnDestroy(WPARAM, LPARAM) {
    KillTimer(window, autoCaptureTimerId);
    KillTimer(window, closingTimerId);
    controller.CancelDelayedCapture();
    KillTimer(window, counterRetryTimerId);
    controller.StopWindowPicker();
    controller.Tray().Delete();
    controller.UnregisterAllHotkeys();
    controller.EndRepeats();
    // Before the video aid's teardown: a DirectShow graph that is slow to end (or
    // crashes) under Wine must not cost the user's settings.
    controller.SaveSettingsToFile();
    controller.StopVideoGuard();
    PostQuitMessage(0);
    return 0;
}

// A logoff or shutdown ends the process without WM_DESTROY: the settings, and with them
// the picture counter, are written here so that no later picture replaces an older one.
LRESULT MainWindow::OnEndSession(WPARAM sessionEnds, LPARAM) {
    if (!sessionEnds) return 0;
    controller.StopWindowPicker();
    controller.EndRepeats();
    controller.SaveSettingsToFile();
    controller.StopVideoGuard();
    return 0;
}

// Nothing may capture any more: the timer, the picker and the hotkeys stop at once.
void MainWindow::OnExitCommand() {
    if (!exitRequested) {
        exitRequested = true;
        KillTimer(window, autoCaptureTimerId);
        KillTimer(window, trayRetryTimerId);
        controller.CancelDelayedCapture();
        controller.StopWindowPicker();
        controller.UnregisterAllHotkeys();
        SetTimer(window, closingTimerId, closingPeriod, nullptr);
    }
    CloseWhatIsOpen();
}

// The user has turned to the program itself: a picker still framing, or a capture still
// waiting for its delay, ends without a picture.
void MainWindow::OpenSettings() {
    controller.StopWindowPicker();
    controller.CancelDelayedCapture();
    settingsDialog.Show(window);
}

// Menu commands carry their id with a zero high word; control notifications match nothing.
LRESULT MainWindow::OnCommand(WPARAM command, LPARAM) {
    switch (command) {
    case CMD_ABOUT: about.Show(nullptr, controller.FactsForAbout()); break;
    case CMD_EXIT: OnExitCommand(); break;
    case CMD_SETTINGS: OpenSettings(); break;
    case CMD_SNAPSHOT: controller.RequestAction(actionSelectArea); break;
    default: break;
    }
    return 0;
}

LRESULT MainWindow::OnTimer(WPARAM id, LPARAM) {
    // While the exit waits, only its own timer acts.
    if (exitRequested && id != closingTimerId) return 0;
    // Each tick acts only while its timer is the program's own: another program can post
    // WM_TIMER with any id.
    switch (id) {
    case closingTimerId:
        if (exitRequested) CloseWhatIsOpen();
        break;
    case trayRetryTimerId: controller.Tray().Retry(); break;
    case idleReleaseTimerId: controller.ReleaseIdleMemory(); break;
    case autoCaptureTimerId: controller.RunAutoCaptureTick(); break;
    case captureDelayTimerId: controller.OnDelayTick(); break;
    case counterRetryTimerId: controller.RetryCounter(); break;
    default: break;
    }
    return 0;
}

LRESULT MainWindow::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    const TrayNotification notification = controller.Tray().Interpret(wParam, lParam);
    switch (notification.event) {
    case TrayEvent::menu:
        // The picker's frames would stand over the menu and whatever it opens.
        controller.StopWindowPicker();
        controller.Tray().ShowMenuAt(window, IDM_POPUPS, POPUP_TRAY, notification.anchor);
        break;
    case TrayEvent::select:
        controller.ShowNormalTip();
        break;
    case TrayEvent::doubleClick:
        if (controller.CurrentSettings().onDblShowMain) {
            OpenSettings();
        } else {
            controller.StopWindowPicker();
            controller.RequestAction(actionSelectArea);
        }
        break;
    case TrayEvent::balloonClick:
        controller.ShowNotifiedFile();
        break;
    case TrayEvent::none:
        break;
    }
    return 0;
}

// The low word of lParam holds the hotkey's modifiers.
LRESULT MainWindow::OnHotkey(WPARAM id, LPARAM keys) {
    if (id == pickerCancelHotkeyId) controller.StopWindowPicker();
    else if (id == delayCancelHotkeyId) controller.CancelDelayedCapture();
    else controller.RequestAction(unsigned(id), LOWORD(keys));
    return 0;
}

// A monitor added, removed or moved: every capture reads the monitors anew anyway.
LRESULT MainWindow::OnDisplayChange(WPARAM, LPARAM) {
    controller.ForgetScreenLayout();
    return 0;
}

void MainWindow::OnTaskbarCreated() {
    controller.Tray().Add(window, apptexts::productTitle, IDI_TRAY_NORMAL);
}

// A close request (a task manager's, for one) ends the program as "Выход" does, also
// while a menu or dialog is open.
LRESULT MainWindow::OnClose(WPARAM, LPARAM) {
    OnExitCommand();
    return 0;
}

void MainWindow::FinishExitIfRequested() {
    if (exitRequested && window && IsWindow(window)) DestroyWindow(window);
}
