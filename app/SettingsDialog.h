// The settings dialog: every option and hotkey in one modal dialog that the tray menu
// and the tray double-click open.
#pragma once
#include <windows.h>

#include "app/AboutBox.h"
#include "app/CaptureController.h"
#include "app/HotkeyField.h"
#include "app/Settings.h"

class SettingsDialog {
public:
    SettingsDialog(CaptureController& controller, AboutBox& about);
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Opens the dialog, or brings the open one to the front. mainWindow: where the
    // dialog's "Выход" sends the program's exit.
    void Show(HWND mainWindow);
    bool IsOpen() const { return dialog != nullptr; }
    // The dialog procedure of a dialog whose creation parameter is its SettingsDialog.
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // The copy's options into the controls, and back.
    void SetDlgFromSettings(HWND dialog);
    void SetSettingsFromDlg(HWND dialog);
    // Every field the program can take; otherwise the user learns why.
    bool CheckFields(HWND dialog) const;
    void End(HWND dialog, INT_PTR result);
    // The dialog is gone: no counter is shown any more.
    void Forget();

    INT_PTR OnInitDialog(HWND opened);
    void OnCommand(HWND dialog, WORD id);
    void OnOk(HWND dialog);
    void OnCancel(HWND dialog);
    void OnBrowse(HWND dialog);
    void OnPickArea(HWND dialog);
    void OnResetCounter(HWND dialog);
    void OnExit(HWND dialog);

    CaptureController& controller;
    AboutBox& about;
    Settings edited;  // the copy the controls edit
    HotkeyField hotkeyFields[hotkeyCount];
    HWND dialog;      // the open dialog, or null
    HWND mainWindow;
};
