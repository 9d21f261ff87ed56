// The options of settings.ini other than the hotkeys, one row each: the key and its
// default, the member that holds it, how a stored text is taken and written back, and
// the settings dialog's control that shows it. Reading the file, writing it and the
// dialog all go through this table, in its order, which is the file's.
#pragma once
#include <array>
#include <cstddef>

class CaptureController;

// How a stored text is taken, what range the option keeps, and how it is written.
enum class SettingRule {
    number,        // a 32-bit number as stored
    flag,          // 0 or 1; any other number is on, written as 1
    counter,       // 0 to the largest 32-bit number
    format,        // a format code 0..255, as stored; a number beyond a byte gives no format
    jpegQuality,   // 0 to 100; a number beyond that range is the best
    pathTemplate,  // the save path's template, written empty while it is the default
};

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
    SettingRule rule;
    int* number;          // the member of a number or counter (also the list position of a number)
    unsigned char* byte;  // the member of a flag, a format or a quality
    SettingControl control;
    int id;        // the dialog's control
    int opposite;  // a check box's opposite button, or 0
    const char* const* entries;  // a list's entries, as added
    int entryCount;
};

constexpr size_t settingCount = 19;
// The rows, bound to the members of `c`.
std::array<Setting, settingCount> SettingsOf(CaptureController& c);

// The number the option holds, as it is written and shown (a flag as 0 or 1). Not for
// the template.
int ValueOf(const Setting& setting);
// Stores a number into the option, kept within the option's range the way the dialog
// reads it back: a quality beyond 0..100 the best, a format its low 8 bits, a flag on
// for any number other than 0.
void SetValue(const Setting& setting, long long value);
