#include "config/HotkeySlot.h"

#include <commctrl.h>

WORD ToRegistrationForm(WORD controlCode) {
    const unsigned m = HIBYTE(controlCode);
    unsigned r = 0;
    if (m & HOTKEYF_ALT) r |= MOD_ALT;
    if (m & HOTKEYF_CONTROL) r |= MOD_CONTROL;
    if (m & HOTKEYF_SHIFT) r |= MOD_SHIFT;
    return MAKEWORD(LOBYTE(controlCode), r);
}

// The extended flag makes the hotkey control name the dedicated navigation keys rather
// than their numeric-keypad twins, so it follows the key, not what was stored.
static bool IsExtendedNavigationKey(BYTE vk) {
    switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_INSERT: case VK_DELETE:
        return true;
    default:
        return false;
    }
}

WORD ToControlForm(WORD registrationCode) {
    const unsigned r = HIBYTE(registrationCode);
    const BYTE vk = LOBYTE(registrationCode);
    unsigned m = 0;
    if (r & MOD_ALT) m |= HOTKEYF_ALT;
    if (r & MOD_CONTROL) m |= HOTKEYF_CONTROL;
    if (r & MOD_SHIFT) m |= HOTKEYF_SHIFT;
    if (IsExtendedNavigationKey(vk)) m |= HOTKEYF_EXT;
    return MAKEWORD(vk, m);
}

bool IsControlFormCode(long long code) {
    if (code == 0) return true;
    return code > 0 && code <= 0x0FFF && LOBYTE(WORD(code)) != 0;
}

bool HotkeySlot::Register() {
    error = 0;
    if (keyCode == 0) return true;
    if (RegisterHotKey(owner, id, HIBYTE(keyCode), LOBYTE(keyCode))) return true;
    error = GetLastError();
    return false;
}

void HotkeySlot::Unregister() {
    UnregisterHotKey(owner, id);
}

WORD HotkeySlot::GetCode() const {
    return ToControlForm(keyCode);
}

void HotkeySlot::Clear() {
    Unregister();
    keyCode = 0;
    error = 0;
}

bool HotkeySlot::Assign(WORD controlCode, int slotIndex) {
    keyCode = ToRegistrationForm(controlCode);
    id = slotIndex;
    return Register();
}
