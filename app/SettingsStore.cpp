// All options, the corrections, the template and the hotkeys, read from settings.ini
// once at start-up and written back in full.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "app/SettingsTable.h"
#include "config/ConfigTexts.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace keys = configtexts;

namespace {

constexpr int unknownFormat = 4;  // no writer: every save fails and says so
constexpr size_t longestShownValue = 80;

unsigned char AsFlag(int value) { return value != 0 ? 1 : 0; }

// The nearest value of a range: a number beyond it is never wrapped into another one.
int Clamp(long long value, int lowest, int highest) {
    return value < lowest ? lowest : value > highest ? highest : int(value);
}

// A key's stored text and the number it starts with.
struct Taken {
    bool found = false;
    bool lossless = true;
    bool number = false;  // the text starts with a number
    bool fits = true;     // and that number fits 32 bits
    int value = 0;        // the leading number, the nearest 32-bit value beyond them
    std::string text;
};

Taken Take(CaptureController& c, const char* key) {
    Taken t;
    const SettingsFile::Stored stored = c.settingsFile.Read(keys::section, key);
    t.found = stored.found;
    t.lossless = stored.lossless;
    t.text = stored.text;
    if (t.found && t.lossless) t.value = ParseLeadingInt(t.text.c_str(), &t.fits, &t.number);
    return t;
}

// What the run starts from: the leading number, or the key's default without one.
int Number(const Taken& t, int defaultValue) { return t.number ? t.value : defaultValue; }

// The stored text as one readable piece of a line: control bytes as \xNN, a long text cut.
std::string Shown(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size() && i < longestShownValue; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20) {
            shown += char(byte);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    if (text.size() > longestShownValue) shown += "...";
    return shown;
}

// The rule for every key: a stored text other than what the program writes for the
// value this run uses gives one line naming the key and the text, and the user's line
// stays in the file until that value changes. `written` is the program's text for the
// value in use, `shown` what the line says is used (the written text unless given),
// `reason` the line's end (by the kind of fault unless given).
void Check(CaptureController& c, const char* key, const Taken& t, const std::string& written,
           const char* notAsWritten = apptexts::notAsWritten, const std::string& shown = std::string(),
           const char* reason = nullptr) {
    if (!t.found || t.text == written) return;
    c.settingsFile.KeepAsWritten(key, written);
    std::string line = std::string(key) + "=" + Shown(t.text);
    if (reason) {
        line += reason;
    } else {
        line += !t.lossless ? apptexts::outsideCodePage
                : !t.number ? apptexts::notANumber
                : !t.fits   ? apptexts::numberOutOfRange
                            : notAsWritten;
        line += shown.empty() ? written : shown;
    }
    c.LogError(line.c_str(), 0);
}

// label: who is reading, for the line of a registration that fails.
void LoadHotkey(CaptureController& c, int slot, const char* label) {
    const char* key = keys::hotkeyKeys[slot];
    const Taken t = Take(c, key);
    const int code = Number(t, 0);
    if (t.fits && IsControlFormCode(code)) {
        // A slot that fails keeps its code, so that it is written back as the user set it.
        if (!c.hotkeys[slot].Assign(WORD(code), slot)) {
            const int lower = c.LowerSlotWithSameKey(slot);
            if (lower < 0) c.LogHotkeyFailure(label, slot);
            else c.LogError((std::string(key) + "=" + Shown(t.text) + apptexts::sameKeyAsStart +
                             keys::hotkeyKeys[lower] + apptexts::sameKeyAsEnd).c_str(), 0);
        }
        Check(c, key, t, std::to_string(c.hotkeys[slot].GetCode()));
        return;
    }
    // No combination at all: the slot stays empty.
    c.hotkeys[slot].Assign(0, slot);
    Check(c, key, t, "0", apptexts::notAsWritten, std::string(), apptexts::noKeyCombination);
}

// An empty template is the default: the current directory of this start, whichever it
// is. A template longer than the program can hold is refused whole.
void LoadTemplate(CaptureController& c) {
    const Taken t = Take(c, keys::pathTemplate);
    const std::string text = t.text.c_str();  // as far as the program can read it
    if (t.lossless && text.size() > maxTemplateLength) {
        c.savePath.SetTemplate(nullptr);
        c.templateFromUser = false;
        c.settingsFile.KeepAsWritten(keys::pathTemplate, "");
        const std::string line = std::string(apptexts::templateTooLongStart) + std::to_string(t.text.size()) +
                                 apptexts::templateTooLongEnd + c.savePath.GetTemplate();
        c.LogError(line.c_str(), 0);
        return;
    }
    c.templateFromUser = t.lossless && !text.empty();
    c.savePath.SetTemplate(c.templateFromUser ? text.c_str() : nullptr);
    Check(c, keys::pathTemplate, t, c.templateFromUser ? text : std::string(), apptexts::notAsWritten,
          c.savePath.GetTemplate());
}

// A file the program cannot read whole stays as it is: the run goes on the defaults.
void OpenFile(CaptureController& c) {
    const SettingsFile::Access access = c.settingsFile.Open();
    const DWORD error = GetLastError();
    if (access == SettingsFile::Access::tooLarge)
        c.LogError((std::string(c.settingsFile.path) + apptexts::settingsTooLarge).c_str(), 0);
    if (access == SettingsFile::Access::unreadable)
        c.LogError((std::string(c.settingsFile.path) + apptexts::settingsUnreadable).c_str(), int(error));
}

// A number, a flag, the counter, the format or the quality, by the rule of its row.
void LoadSetting(CaptureController& c, const Setting& s) {
    const Taken t = Take(c, s.key);
    const int number = Number(t, s.defaultValue);
    switch (s.rule) {
    case SettingRule::number: *s.number = number; break;
    case SettingRule::flag:
        *s.byte = AsFlag(number);
        Check(c, s.key, t, std::to_string(ValueOf(s)), apptexts::notAFlag);
        return;
    // A counter below 0 names no picture: it reads as 0; above the largest it is the
    // largest.
    case SettingRule::counter: *s.number = Clamp(number, 0, INT_MAX); break;
    case SettingRule::format: {
        // A code 4..255 stays as stored, and every save then fails with its own line; a
        // number beyond a byte is not cut to its low bits into a valid code.
        const bool isByte = t.fits && number >= 0 && number <= 255;
        *s.byte = static_cast<unsigned char>(isByte ? number : unknownFormat);
        Check(c, s.key, t, std::to_string(ValueOf(s)), apptexts::notAsWritten, std::string(),
              isByte ? nullptr : apptexts::noFormat);
        return;
    }
    case SettingRule::jpegQuality: *s.byte = static_cast<unsigned char>(JpegQualityOf(number)); break;
    case SettingRule::pathTemplate: LoadTemplate(c); return;
    }
    Check(c, s.key, t, std::to_string(ValueOf(s)));
}

std::string WrittenText(const CaptureController& c, const Setting& s) {
    if (s.rule == SettingRule::pathTemplate) return c.templateFromUser ? c.savePath.GetTemplate() : "";
    return std::to_string(ValueOf(s));
}

}  // namespace

bool CaptureController::LoadSettingsFromFile() {
    OpenFile(*this);
    for (int i = 0; i < hotkeyCount; ++i) LoadHotkey(*this, i, apptexts::loadSettingsLabel);
    for (const Setting& s : SettingsOf(*this)) LoadSetting(*this, s);
    grabber.withCursor = captureWithCursor != 0;
    return true;
}

bool CaptureController::SaveSettingsToFile() {
    std::vector<SettingsFile::Value> values;
    for (int i = 0; i < hotkeyCount; ++i) values.push_back({keys::hotkeyKeys[i], std::to_string(hotkeys[i].GetCode())});
    for (const Setting& s : SettingsOf(*this)) values.push_back({s.key, WrittenText(*this, s)});
    const bool written = settingsFile.Write(keys::section, values);
    if (!written) LogError(settingsFile.path, int(GetLastError()));
    return written;
}
