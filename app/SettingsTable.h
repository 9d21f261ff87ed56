// The options of settings.ini other than the hotkeys, one row each: the key and its
// default, the member of Settings that holds it, the rule of its kind, and the settings
// dialog's control that shows it. Reading the file, writing it and the dialog all go
// through this table, in its order, which is the file's.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "app/Settings.h"

// One kind of setting: what a stored number gives, the range a number the dialog gives
// is kept in, and what a line about a stored text that is not the written form says.
// Every kind but the template is written as its number.
struct SettingRule {
    // The value of a stored number (or of the default, when the text starts with none);
    // `fits`: the number fit 32 bits. A number that gives no value of the kind sets
    // `refusal` to the line's end.
    int (*fromFile)(int number, bool fits, const char*& refusal);
    // The value a number from the dialog gives.
    int (*fromDialog)(long long value);
    // The line's middle, before the value taken, for a number not written as the program
    // writes it.
    const char* notAsWritten;
    // The save path's template: a text, not a number, written empty while it is the default.
    bool isTemplate;
};

namespace rules {
extern const SettingRule number;       // a 32-bit number as stored
extern const SettingRule flag;         // 0 or 1; any other number is on, written as 1
extern const SettingRule counter;      // 0 to the largest 32-bit number
extern const SettingRule format;       // a format code 0..255; a number beyond a byte gives no format
extern const SettingRule jpegQuality;  // 0 to 100; a number beyond that range is the best
extern const SettingRule captureDelay; // 0 to maxCaptureDelay s; a number beyond it is the nearest end
extern const SettingRule pathTemplate;
}  // namespace rules

// How the settings dialog shows the option and reads it back.
enum class SettingControl {
    signedField,    // an edit with a signed number
    unsignedField,  // an edit with an unsigned number
    shownField,     // an edit that shows the number and is never read back
    checkBox,       // set while the flag is on; `opposite`, the other button of a radio pair, while it is off
    list,           // the position among `entries`; a list without a selection leaves the option as it was
    templateField,  // the template's text
};

struct Setting {
    const char* key;
    int defaultValue;  // when the key is missing or starts with no number
    const SettingRule* rule;
    int Settings::*member;  // the number; none for the template, which is Settings::pathTemplate
    SettingControl control;
    int id;        // the dialog's control
    int opposite;  // a check box's opposite button, or 0
    const char* const* entries;  // a list's entries, as added
    int entryCount;
};

constexpr size_t settingCount = 22;
extern const std::array<Setting, settingCount> settingRows;

// The text the program writes for the option.
std::string WrittenText(const Settings& settings, const Setting& row);
