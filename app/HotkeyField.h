// A hotkey field of the settings dialog: an edit control of the dialog's template whose
// keys the program takes itself, so that every key can be set (the platform's hotkey
// control may never see Print Screen, and names keys as the keyboard driver does) and
// the field shows the combination by the program's own key names. It answers
// HKM_SETHOTKEY and HKM_GETHOTKEY as that control does, with codes in its form.
#pragma once
#include <windows.h>

#include <string>

class HotkeyField {
public:
    HotkeyField() = default;
    HotkeyField(const HotkeyField&) = delete;
    HotkeyField& operator=(const HotkeyField&) = delete;

    // Takes over the edit control until it is destroyed; the field is then empty.
    void Attach(HWND edit);

private:
    static LRESULT CALLBACK FieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnKeyDown(BYTE key);
    void OnKeyUp(BYTE key);
    void Take(WORD controlCode);
    void Show();

    HWND field = nullptr;
    WNDPROC original = nullptr;
    WORD code = 0;           // control form; 0: none
    bool composing = false;  // modifiers pressed since the last key: they are shown alone
    bool printDown = false;  // Print's key-down came, so its key-up adds nothing
    std::string shown;
};
