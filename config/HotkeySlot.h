// One of the nine global hotkeys, and the conversions between the hotkey control's
// encoding (also stored in settings.ini) and RegisterHotKey's.
#pragma once
#include <windows.h>

constexpr int hotkeyCount = 9;

// Control form: HOTKEYF_SHIFT 0x01, HOTKEYF_CONTROL 0x02, HOTKEYF_ALT 0x04, HOTKEYF_EXT 0x08.
// Registration form: MOD_ALT 0x01, MOD_CONTROL 0x02, MOD_SHIFT 0x04.
WORD ToRegistrationForm(WORD controlCode);
WORD ToControlForm(WORD registrationCode);

class HotkeySlot {
public:
    HotkeySlot() : id(0), keyCode(0), owner(nullptr) {}

    bool Register();
    void Unregister();
    WORD GetCode() const;
    bool Assign(WORD controlCode, int slotIndex);

    int id;
    WORD keyCode;  // registration form; 0: no hotkey
    HWND owner;
};
