#include "config/KeyNames.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <cstring>
#include <map>

namespace {

struct Shown {
    WORD code;  // control form
    const char* text;
};

const Shown shown[] = {
    {0x002C, "Print Screen"},
    {0x012C, "Shift + Print Screen"},
    {0x022C, "Ctrl + Print Screen"},
    {0x042C, "Alt + Print Screen"},
    {0x072C, "Ctrl + Shift + Alt + Print Screen"},
    {0x0824, "Home"},
    {0x0A24, "Ctrl + Home"},
    {0x0823, "End"},
    {0x082D, "Insert"},
    {0x082E, "Delete"},
    {0x0821, "Page Up"},
    {0x0822, "Page Down"},
    {0x0025, "Left"}, {0x0026, "Up"}, {0x0027, "Right"}, {0x0028, "Down"},
    {0x0074, "F5"},
    {0x0374, "Ctrl + Shift + F5"},
    {0x067A, "Ctrl + Alt + F11"},
    {0x0070, "F1"}, {0x0087, "F24"},
    {0x0453, "Alt + S"},
    {0x0341, "Ctrl + Shift + A"},
    {0x0230, "Ctrl + 0"}, {0x0039, "9"},
    {0x0060, "Num 0"}, {0x0067, "Num 7"}, {0x006A, "Num *"}, {0x006B, "Num +"}, {0x006D, "Num -"},
    {0x006E, "Num ."}, {0x006F, "Num /"},
    {0x0090, "Num Lock"}, {0x0091, "Scroll Lock"}, {0x0013, "Pause"}, {0x0014, "Caps Lock"},
    {0x0008, "Backspace"}, {0x0009, "Tab"}, {0x000D, "Enter"}, {0x001B, "Esc"}, {0x0020, "Space"},
    {0x005B, "Left Windows"}, {0x005D, "Application"},
    {0x00BA, ";"}, {0x00BB, "="}, {0x00BC, ","}, {0x00BD, "-"}, {0x00BE, "."}, {0x00BF, "/"},
    {0x00C0, "`"}, {0x00DB, "["}, {0x00DC, "\\"}, {0x00DD, "]"}, {0x00DE, "'"},
    {0x00E8, "Key 0xE8"},  // no key of its own name
    {0x0000, "Нет"},
    {0x0600, "Ctrl + Alt + "},  // modifiers held, no key yet
};

TEST(HotkeyNames, EachCombinationIsShownByTheKeysProperNames) {
    for (const Shown& s : shown) EXPECT_EQ(s.text, HotkeyText(s.code)) << std::hex << s.code;
}

TEST(HotkeyNames, TheTightFormDropsTheSpacesAroundThePlusOnly) {
    const Shown tight[] = {
        {0x072C, "Ctrl+Shift+Alt+Print Screen"},
        {0x052C, "Shift+Alt+Print Screen"},
        {0x002C, "Print Screen"},
        {0x0600, "Ctrl+Alt+"},
        {0x0000, "Нет"},
    };
    for (const Shown& s : tight) EXPECT_EQ(s.text, HotkeyText(s.code, true)) << std::hex << s.code;
}

// A code read from settings.ini carries the extended flag for the six navigation keys
// only, a pressed key may carry it for any key of the dedicated blocks: the name is the
// same either way.
TEST(HotkeyNames, TheExtendedFlagChangesNoName) {
    for (int key = 1; key < 256; ++key) {
        for (int modifiers : {0x00, 0x01, 0x02, 0x04, 0x07}) {
            const WORD plain = MAKEWORD(key, modifiers);
            EXPECT_EQ(HotkeyText(plain), HotkeyText(WORD(plain | (HOTKEYF_EXT << 8)))) << std::hex << plain;
        }
    }
}

// Where the keyboard driver's names showed through: X keysyms ("KP_Multiply",
// "Control_L", "Prior", "Print") and keypad names for the keys beside the keypad.
TEST(HotkeyNames, NoKeyIsNamedByAKeysymOrAsItsKeypadTwin) {
    const char* const keysyms[] = {"Prior", "Next", "Print", "Multiply", "Control", "Super", "Menu"};
    for (int key = 1; key < 256; ++key) {
        const std::string text = HotkeyText(WORD(key));
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty()) << std::hex << key;
        EXPECT_EQ(std::string::npos, text.find('_')) << std::hex << key;
        EXPECT_EQ(std::string::npos, text.find("KP")) << std::hex << key;
        for (const char* keysym : keysyms) EXPECT_NE(keysym, text) << std::hex << key;
        const bool keypad = (key >= VK_NUMPAD0 && key <= VK_DIVIDE && key != VK_SEPARATOR) || key == VK_NUMLOCK;
        EXPECT_EQ(keypad, text.compare(0, 4, "Num ") == 0) << std::hex << key;
    }
}

// Two keys with one name would make two combinations look alike in the dialog.
TEST(HotkeyNames, NoTwoKeysShareAName) {
    std::map<std::string, int> keys;
    for (int key = 1; key < 256; ++key) {
        const char* name = KeyName(BYTE(key));
        if (!name) continue;
        const auto added = keys.insert({name, key});
        EXPECT_TRUE(added.second) << "\"" << name << "\" names 0x" << std::hex << added.first->second << " and 0x"
                                  << key;
    }
    // Every key a keyboard of 104 keys has is among them.
    for (int key : {VK_SNAPSHOT, VK_SCROLL, VK_PAUSE, VK_APPS, VK_RWIN, VK_OEM_102, VK_DECIMAL, VK_F12})
        EXPECT_NE(nullptr, KeyName(BYTE(key))) << std::hex << key;
}

}  // namespace
