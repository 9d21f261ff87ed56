// The hidden main window: every hotkey, timer tick, tray notification and menu command
// of the program arrives here, and becomes a call of the controller.
#pragma once
#include <windows.h>

#include "app/AboutBox.h"
#include "app/CaptureController.h"
#include "app/SettingsDialog.h"

class MainWindow {
public:
    explicit MainWindow(CaptureController& controller);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Registers the class and creates the window, which finds this object through its
    // creation parameter; the controller is handed the window. False when it could not
    // be created.
    bool Create();
    HWND Handle() const { return window; }
    // From now on the shell's "TaskbarCreated" puts the icon in again.
    void ListenForTaskbar();
    // Called by the message loop after each message: once the exit has been asked for,
    // the main window is destroyed there, outside every nested loop, and the loop ends.
    void FinishExitIfRequested();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    using Handler = LRESULT (MainWindow::*)(WPARAM, LPARAM);
    struct Route {
        UINT message;
        Handler handler;
    };
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnEndSession(WPARAM sessionEnds, LPARAM);
    LRESULT OnCommand(WPARAM command, LPARAM);
    LRESULT OnTimer(WPARAM id, LPARAM);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnHotkey(WPARAM id, LPARAM keys);
    LRESULT OnDisplayChange(WPARAM, LPARAM);
    void OnTaskbarCreated();

    void OnExitCommand();
    void OpenSettings();
    void CloseWhatIsOpen();

    static const Route routes[];
    // Once the exit is asked for, only what ends the process is handled: no capture, no
    // menu, no icon added again.
    static const Route routesWhileExiting[];

    CaptureController& controller;
    AboutBox about;
    SettingsDialog settingsDialog;
    HWND window;
    UINT taskbarCreatedMessage;  // 0 until ListenForTaskbar
    // Asked once, the exit waits until every menu and dialog open on this thread has
    // closed: the window is destroyed from the message loop itself, never from inside a
    // nested loop, which would swallow the quit message and keep the process alive.
    bool exitRequested;
};
