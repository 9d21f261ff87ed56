// What a hotkey field shows: a combination in the hotkey control's form named as
// Windows names the keys ("Ctrl + Alt + Print Screen"), as the bytes the program shows
// (code page 1251). A key is named by its virtual-key code alone, so a code read from
// settings.ini and the same key pressed read alike, and the extended flag changes nothing.
#pragma once
#include <windows.h>

#include <string>

namespace keynames {

// Shown for code 0: no combination.
constexpr char none[] = "Нет";
// Between the modifiers and the key, and after modifiers held without a key yet; the
// tight one where the other leaves the combination too wide for its field.
constexpr char joiner[] = " + ";
constexpr char tightJoiner[] = "+";

}  // namespace keynames

// The key's name ("Home", "F5", "Num 7", "A"); null for a code that has none of its own.
const char* KeyName(BYTE virtualKey);
// The combination: Ctrl, Shift and Alt in this order, then the key; a key without a
// name of its own as its number ("Key 0xE8"). Modifiers without a key (low byte 0) end
// with the joiner, as the modifiers held so far; code 0 is keynames::none.
std::string HotkeyText(WORD controlCode, bool tight = false);
