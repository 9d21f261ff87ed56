// One of the nine global hotkeys, and the conversions between the hotkey control's
// encoding (also stored in settings.ini) and RegisterHotKey's.
#pragma once
#include <windows.h>

constexpr int hotkeyCount = 9;

// Control form: HOTKEYF_SHIFT 0x01, HOTKEYF_CONTROL 0x02, HOTKEYF_ALT 0x04, HOTKEYF_EXT 0x08.
// Registration form: MOD_ALT 0x01, MOD_CONTROL 0x02, MOD_SHIFT 0x04.
WORD ToRegistrationForm(WORD controlCode);
WORD ToControlForm(WORD registrationCode);
// A code that the hotkey control can give: 0 (none), or a key with at most the four
// control-form flags. Anything else is no combination at all.
bool IsControlFormCode(long long code);

class HotkeySlot {
public:
    HotkeySlot() : id(0), keyCode(0), owner(nullptr), error(0) {}

    // A combination that cannot be registered (another program, or a lower slot, holds
    // it) stays the slot's assignment: it may be free at the next attempt, and the user
    // must not lose it. The reason is kept in `error`.
    bool Register();
    void Unregister();
    WORD GetCode() const;
    bool Assign(WORD controlCode, int slotIndex);
    // Takes the assignment away (unregistering it).
    void Clear();

    int id;
    WORD keyCode;  // registration form; 0: no hotkey
    HWND owner;
    DWORD error;   // the last error of the last failed registration; 0 after a success
};
