#include "config/KeyNames.h"

#include <commctrl.h>

#include <cstdio>

namespace {

struct Named {
    BYTE key;
    const char* name;
};

// Keys whose names are no letter, digit or function-key number. The punctuation keys are
// named by what a US keyboard prints on them, as their virtual-key codes are defined.
const Named namedKeys[] = {
    {VK_CANCEL, "Break"},
    {VK_BACK, "Backspace"},
    {VK_TAB, "Tab"},
    {VK_CLEAR, "Clear"},
    {VK_RETURN, "Enter"},
    {VK_SHIFT, "Shift"},
    {VK_CONTROL, "Ctrl"},
    {VK_MENU, "Alt"},
    {VK_PAUSE, "Pause"},
    {VK_CAPITAL, "Caps Lock"},
    {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"},
    {VK_PRIOR, "Page Up"},
    {VK_NEXT, "Page Down"},
    {VK_END, "End"},
    {VK_HOME, "Home"},
    {VK_LEFT, "Left"},
    {VK_UP, "Up"},
    {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},
    {VK_SELECT, "Select"},
    {VK_EXECUTE, "Execute"},
    {VK_SNAPSHOT, "Print Screen"},
    {VK_INSERT, "Insert"},
    {VK_DELETE, "Delete"},
    {VK_HELP, "Help"},
    {VK_LWIN, "Left Windows"},
    {VK_RWIN, "Right Windows"},
    {VK_APPS, "Application"},
    {VK_SLEEP, "Sleep"},
    {VK_MULTIPLY, "Num *"},
    {VK_ADD, "Num +"},
    {VK_SEPARATOR, "Separator"},
    {VK_SUBTRACT, "Num -"},
    {VK_DECIMAL, "Num ."},
    {VK_DIVIDE, "Num /"},
    {VK_NUMLOCK, "Num Lock"},
    {VK_SCROLL, "Scroll Lock"},
    {VK_BROWSER_BACK, "Browser Back"},
    {VK_BROWSER_FORWARD, "Browser Forward"},
    {VK_BROWSER_REFRESH, "Browser Refresh"},
    {VK_BROWSER_STOP, "Browser Stop"},
    {VK_BROWSER_SEARCH, "Browser Search"},
    {VK_BROWSER_FAVORITES, "Browser Favorites"},
    {VK_BROWSER_HOME, "Browser Home"},
    {VK_VOLUME_MUTE, "Volume Mute"},
    {VK_VOLUME_DOWN, "Volume Down"},
    {VK_VOLUME_UP, "Volume Up"},
    {VK_MEDIA_NEXT_TRACK, "Next Track"},
    {VK_MEDIA_PREV_TRACK, "Previous Track"},
    {VK_MEDIA_STOP, "Stop Media"},
    {VK_MEDIA_PLAY_PAUSE, "Play/Pause Media"},
    {VK_LAUNCH_MAIL, "Start Mail"},
    {VK_LAUNCH_MEDIA_SELECT, "Select Media"},
    {VK_LAUNCH_APP1, "Start Application 1"},
    {VK_LAUNCH_APP2, "Start Application 2"},
    {VK_OEM_1, ";"},
    {VK_OEM_PLUS, "="},
    {VK_OEM_COMMA, ","},
    {VK_OEM_MINUS, "-"},
    {VK_OEM_PERIOD, "."},
    {VK_OEM_2, "/"},
    {VK_OEM_3, "`"},
    {VK_OEM_4, "["},
    {VK_OEM_5, "\\"},
    {VK_OEM_6, "]"},
    {VK_OEM_7, "'"},
    {VK_OEM_102, "\\ (102)"},  // the extra key beside the left Shift; "\" is the other one
};

// Names made from the code: "0".."9", "A".."Z", "Num 0".."Num 9", "F1".."F24".
const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                 "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
const char* const keypadDigits[10] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                      "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
const char* const functionKeys[24] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                      "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                      "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

}  // namespace

const char* KeyName(BYTE key) {
    if (key >= '0' && key <= '9') return digits[key - '0'];
    if (key >= 'A' && key <= 'Z') return letters[key - 'A'];
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return keypadDigits[key - VK_NUMPAD0];
    if (key >= VK_F1 && key <= VK_F24) return functionKeys[key - VK_F1];
    for (const Named& n : namedKeys)
        if (n.key == key) return n.name;
    return nullptr;
}

std::string HotkeyText(WORD controlCode, bool tight) {
    if (controlCode == 0) return keynames::none;
    const BYTE modifiers = HIBYTE(controlCode), key = LOBYTE(controlCode);
    std::string text;
    const struct {
        BYTE flag;
        BYTE key;
    } order[] = {{HOTKEYF_CONTROL, VK_CONTROL}, {HOTKEYF_SHIFT, VK_SHIFT}, {HOTKEYF_ALT, VK_MENU}};
    for (const auto& m : order) {
        if (!(modifiers & m.flag)) continue;
        text += KeyName(m.key);
        text += tight ? keynames::tightJoiner : keynames::joiner;
    }
    if (key == 0) return text;
    if (const char* name = KeyName(key)) return text + name;
    char number[16];
    std::snprintf(number, sizeof number, "Key 0x%02X", unsigned(key));
    return text + number;
}
