// The settings dialog's hotkey fields, typed into with the real keyboard and filled from
// settings.ini: every key can be set, Print Screen too (also as Windows may send it, a
// key-up alone), settings.ini keeps the numbers it always kept, and each field names the
// keys as Windows does, never by an X keysym or as a key's keypad twin.
#include "driver/Driver.h"

#include "res/resource.h"

#include <commctrl.h>

#include <cstdio>

using namespace gce2e;

namespace {

const int desktopField = IDC_HOTKEY_FIRST + 3;  // "...весь экран"

// The nine settings.ini keys, slot by slot.
const char* const slotKeys[9] = {
    "Снимать активное окно", "Снимать активное дочернее окно", "Снимать клиентскую область",
    "Снимать весь экран",    "Снимать область",                "Снимать окно под курсором",
    "Выделять область",      "Начать автосъёмку",              "Остановить автосъёмку",
};

std::string Hex(WORD code) {
    char text[8];
    snprintf(text, sizeof text, "0x%04X", unsigned(code));
    return text;
}

class HotkeyFields : public GlintcatcherApp {
protected:
    // The settings dialog open, the focus in the field.
    HWND OpenWithFocusIn(int field) {
        HWND dialog = OpenSettingsDialog();
        if (dialog && !ClickInto(dialog, field)) ADD_FAILURE() << "field " << field << " took no focus";
        return dialog;
    }
    // The code the field holds and what it shows, as one text for a failure message.
    static std::string Holds(HWND dialog, int field) {
        return Hex(HotkeyField(dialog, field)) + " \"" + FieldText(dialog, field) + "\"";
    }
};

// Print alone and with each modifier, into four fields; OK stores the numbers that
// settings.ini has always held for them; the next dialog shows them so again, and Print
// alone captures the whole screen.
TEST_F(HotkeyFields, PrintScreenAloneAndWithEachModifierIsTakenStoredAndShownAgain) {
    WriteSettings("[SETTINGS]\r\nPATH_TEMPLATE=" + PathOf("shots\\pic$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    const struct {
        int slot;
        UINT modifiers;
        WORD code;
        const char* shown;
    } cases[] = {
        {3, 0, 44, "Print Screen"},
        {4, MOD_SHIFT, 300, "Shift + Print Screen"},
        {5, MOD_ALT, 1068, "Alt + Print Screen"},
        {6, MOD_CONTROL, 556, "Ctrl + Print Screen"},  // Ctrl: the where-to-save menu
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(ClickInto(dialog, IDC_HOTKEY_FIRST + c.slot));
        KeyCombination print;
        print.modifiers = c.modifiers;
        print.key = VK_SNAPSHOT;
        PressCombination(print);
        EXPECT_EQ(Hex(c.code) + " \"" + c.shown + "\"", Holds(dialog, IDC_HOTKEY_FIRST + c.slot));
    }
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    for (const auto& c : cases) EXPECT_EQ(std::to_string(c.code), Stored(slotKeys[c.slot])) << c.shown;
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");

    // Print alone now captures the screen.
    PressKey(VK_SNAPSHOT);
    std::vector<std::string> pictures;
    EXPECT_TRUE(WaitFor("a picture in shots", waitTimeout,
                        [&] { return !(pictures = FilesEndingWith(PathOf("shots"), ".PNG")).empty(); }))
        << "Print made no picture";

    dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.code) + " \"" + c.shown + "\"", Holds(dialog, IDC_HOTKEY_FIRST + c.slot));
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// Windows may take Print's key-down for its own picture and send the program only the
// key-up: the field takes that too, with the modifiers held.
TEST_F(HotkeyFields, PrintScreenThatArrivesAsAKeyUpAloneIsTaken) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenWithFocusIn(desktopField);
    ASSERT_NE(nullptr, dialog);
    HoldKey(VK_SNAPSHOT, false);
    EXPECT_EQ("0x002C \"Print Screen\"", Holds(dialog, desktopField));

    SetHotkeyField(dialog, desktopField, 0);
    HoldKey(VK_SHIFT, true);
    HoldKey(VK_SNAPSHOT, false);
    HoldKey(VK_SHIFT, false);
    EXPECT_EQ("0x012C \"Shift + Print Screen\"", Holds(dialog, desktopField));

    // A key-down and its key-up are one press: the key-up after Shift's release adds
    // nothing.
    SetHotkeyField(dialog, desktopField, 0);
    HoldKey(VK_SHIFT, true);
    HoldKey(VK_SNAPSHOT, true);
    HoldKey(VK_SHIFT, false);
    HoldKey(VK_SNAPSHOT, false);
    EXPECT_EQ("0x012C \"Shift + Print Screen\"", Holds(dialog, desktopField));
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// What settings.ini holds, slot by slot, and what the field shows for it: Print and the
// navigation keys by their own names (before, Print read as "KP_Multiply" and Home as
// "KP_Home"), with or without the extended flag that the settings may carry.
TEST_F(HotkeyFields, CodesFromSettingsIniAreShownByTheKeysProperNames) {
    const std::pair<WORD, const char*> stored[9] = {
        {44, "Print Screen"},          {2084, "Home"},          {36, "Home"},
        {116, "F5"},                   {1107, "Alt + S"},       {884, "Ctrl + Shift + F5"},
        {0x0A22, "Ctrl + Page Down"},  {0x0026, "Up"},          {0x0000, "Нет"},
    };
    std::string settings = "[SETTINGS]\r\n";
    for (int slot = 0; slot < 9; ++slot)
        settings += std::string(slotKeys[slot]) + "=" + std::to_string(stored[slot].first) + "\r\n";
    WriteSettings(settings);
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    for (int slot = 0; slot < 9; ++slot) {
        const int field = IDC_HOTKEY_FIRST + slot;
        EXPECT_EQ(stored[slot].second, FieldText(dialog, field)) << slotKeys[slot] << "=" << stored[slot].first;
        // Home without the flag is read as the slot keeps it: with the flag.
        const WORD expected = stored[slot].first == 36 ? 2084 : stored[slot].first;
        EXPECT_EQ(expected, HotkeyField(dialog, field)) << slotKeys[slot];
    }

    // Every key, as settings.ini would hold it: no X keysym, and a keypad name for the
    // keypad's keys only.
    for (int key = 1; key < 256; ++key) {
        const bool navigation = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME ||
                                key == VK_INSERT || key == VK_DELETE;
        SetHotkeyField(dialog, desktopField, WORD(key | (navigation ? HOTKEYF_EXT << 8 : 0)));
        const std::string text = FieldText(dialog, desktopField);
        SCOPED_TRACE(Hex(WORD(key)) + " \"" + text + "\"");
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::string::npos, text.find('_')) << "an X keysym";
        EXPECT_EQ(std::string::npos, text.find("KP")) << "an X keysym";
        const bool keypad = (key >= VK_NUMPAD0 && key <= VK_DIVIDE && key != VK_SEPARATOR) || key == VK_NUMLOCK;
        EXPECT_EQ(keypad, text.compare(0, 4, "Num ") == 0);
    }
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

KeyCombination Combination(UINT modifiers, UINT key) {
    KeyCombination c;
    c.modifiers = modifiers;
    c.key = key;
    return c;
}

// Keys pressed in one field, one after another: each is shown by its name, and the code
// is the one settings.ini will hold (the extended flag for the six navigation keys only).
TEST_F(HotkeyFields, EveryKeyPressedIsTakenAndShownByItsName) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenWithFocusIn(desktopField);
    ASSERT_NE(nullptr, dialog);
    const struct {
        KeyCombination keys;
        WORD code;
        const char* shown;
    } cases[] = {
        {Combination(0, VK_HOME), 0x0824, "Home"},
        {Combination(0, VK_F5), 0x0074, "F5"},
        {Combination(MOD_CONTROL | MOD_ALT, 'K'), 0x064B, "Ctrl + Alt + K"},
        {Combination(MOD_SHIFT, VK_NEXT), 0x0922, "Shift + Page Down"},
        {Combination(MOD_CONTROL, VK_INSERT), 0x0A2D, "Ctrl + Insert"},
        {Combination(0, VK_UP), 0x0026, "Up"},
        {Combination(0, VK_F10), 0x0079, "F10"},  // which would open the menu bar
        {Combination(MOD_ALT, VK_F4), 0x0473, "Alt + F4"},  // which would close the dialog
        {Combination(MOD_ALT, VK_SPACE), 0x0420, "Alt + Space"},  // the window menu
        {Combination(MOD_CONTROL | MOD_SHIFT, VK_DELETE), 0x0B2E, "Ctrl + Shift + Delete"},
        {Combination(0, VK_NUMPAD7), 0x0067, "Num 7"},
        {Combination(0, VK_MULTIPLY), 0x006A, "Num *"},
        {Combination(MOD_SHIFT, VK_OEM_PERIOD), 0x01BE, "Shift + ."},
        {Combination(0, VK_PAUSE), 0x0013, "Pause"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.keys));
        PressCombination(c.keys);
        EXPECT_EQ(Hex(c.code) + " \"" + c.shown + "\"", Holds(dialog, desktopField));
    }
    ASSERT_TRUE(Answers(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "a key typed into the field closed the dialog";
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// Backspace, Delete and Space alone clear the field; modifiers show while held and,
// released without a key, leave the combination (Shift+Tab out of the field loses
// nothing); Esc and Enter stay the dialog's, which closes on neither; Alt alone opens no
// menu.
TEST_F(HotkeyFields, ClearingKeysModifiersAloneAndTheDialogsOwnKeys) {
    const WORD ctrlAltF11 = 0x067A;
    ASSERT_TRUE(Start());
    HWND dialog = OpenWithFocusIn(desktopField);
    ASSERT_NE(nullptr, dialog);
    for (UINT clearing : {VK_BACK, VK_DELETE, VK_SPACE}) {
        SetHotkeyField(dialog, desktopField, ctrlAltF11);
        PressKey(clearing);
        EXPECT_EQ("0x0000 \"Нет\"", Holds(dialog, desktopField)) << "key " << clearing;
    }

    SetHotkeyField(dialog, desktopField, ctrlAltF11);
    HoldKey(VK_CONTROL, true);
    HoldKey(VK_SHIFT, true);
    EXPECT_EQ(Hex(ctrlAltF11) + " \"Ctrl + Shift + \"", Holds(dialog, desktopField));
    HoldKey(VK_SHIFT, false);
    HoldKey(VK_CONTROL, false);
    EXPECT_EQ(Hex(ctrlAltF11) + " \"Ctrl + Alt + F11\"", Holds(dialog, desktopField));

    PressKey(VK_ESCAPE);
    PressKey(VK_RETURN);
    ASSERT_TRUE(Answers(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Esc or Enter closed the dialog";
    EXPECT_EQ(Hex(ctrlAltF11) + " \"Ctrl + Alt + F11\"", Holds(dialog, desktopField));

    PressKey(VK_MENU);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info));
    EXPECT_FALSE(info.flags & GUI_INMENUMODE) << "Alt alone opened the menu bar";
    PressKey(VK_F6);
    EXPECT_EQ("0x0075 \"F6\"", Holds(dialog, desktopField)) << "the key after Alt did not reach the field";

    // Shift+Tab leaves the field with its combination.
    PressCombination(Combination(MOD_SHIFT, VK_TAB));
    EXPECT_EQ("0x0075 \"F6\"", Holds(dialog, desktopField));
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
