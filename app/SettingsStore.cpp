// All options, the corrections, the template and the hotkeys, read from settings.ini
// once at start-up and written back in full.
#include "app/SettingsStore.h"

#include "app/AppTexts.h"
#include "app/SettingsTable.h"
#include "config/ConfigTexts.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace keys = configtexts;

namespace {

constexpr size_t longestShownValue = 80;

// A key's stored text and the number it starts with.
struct Taken {
    bool found = false;
    bool lossless = true;
    bool number = false;  // the text starts with a number
    bool fits = true;     // and that number fits 32 bits
    int value = 0;        // the leading number, the nearest 32-bit value beyond them
    std::string text;       // what the run takes (one pair of enclosing quotes dropped)
    std::string asWritten;  // the value as its line holds it, quotes kept
};

Taken Take(const SettingsFile& file, const char* key) {
    Taken t;
    const SettingsFile::Stored stored = file.Read(keys::section, key);
    t.found = stored.found;
    t.lossless = stored.lossless;
    t.text = stored.text;
    t.asWritten = stored.asWritten;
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
void Check(SettingsFile& file, ErrorReport& report, const char* key, const Taken& t, const std::string& written,
           const char* notAsWritten = apptexts::notAsWritten, const std::string& shown = std::string(),
           const char* reason = nullptr) {
    // The program never writes quotes: a quoted value is not as it writes it, even
    // when the number inside is.
    if (!t.found || t.asWritten == written) return;
    file.KeepAsWritten(key, written);
    std::string line = std::string(key) + "=" + Shown(t.asWritten);
    if (reason) {
        line += reason;
    } else {
        line += !t.lossless ? apptexts::outsideCodePage
                : !t.number ? apptexts::notANumber
                : !t.fits   ? apptexts::numberOutOfRange
                            : notAsWritten;
        line += shown.empty() ? written : shown;
    }
    report.LogError(line.c_str(), 0);
}

// The lowest slot before `slot` that has the same combination, or -1.
int LowerSlotWithSameKey(const HotkeySlots& hotkeys, int slot) {
    for (int lower = 0; lower < slot; ++lower)
        if (hotkeys[slot].keyCode != 0 && hotkeys[lower].keyCode == hotkeys[slot].keyCode) return lower;
    return -1;
}

// label: who is reading, for the line of a registration that fails.
void LoadHotkey(SettingsFile& file, ErrorReport& report, HotkeySlots& hotkeys, int slot, const char* label) {
    const char* key = keys::hotkeyKeys[slot];
    const Taken t = Take(file, key);
    const int code = Number(t, 0);
    if (t.fits && IsControlFormCode(code)) {
        // A slot that fails keeps its code, so that it is written back as the user set it.
        if (!hotkeys[slot].Assign(WORD(code), slot)) {
            const int lower = LowerSlotWithSameKey(hotkeys, slot);
            if (lower < 0) report.LogHotkeyFailure(label, slot, hotkeys[slot].error);
            else report.LogError((std::string(key) + "=" + Shown(t.asWritten) + apptexts::sameKeyAsStart +
                             keys::hotkeyKeys[lower] + apptexts::sameKeyAsEnd).c_str(), 0);
        }
        Check(file, report, key, t, std::to_string(hotkeys[slot].GetCode()));
        return;
    }
    // No combination at all: the slot stays empty.
    hotkeys[slot].Assign(0, slot);
    Check(file, report, key, t, "0", apptexts::notAsWritten, std::string(), apptexts::noKeyCombination);
}

// An empty template is the default: the current directory of this start, whichever it
// is. A template longer than the program can hold is refused whole.
void LoadTemplate(SettingsFile& file, ErrorReport& report, Settings& settings, SavePath& path) {
    const Taken t = Take(file, keys::pathTemplate);
    const std::string text = t.text.c_str();  // as far as the program can read it
    if (t.lossless && text.size() > maxTemplateLength) {
        path.SetTemplate(nullptr);
        settings.templateFromUser = false;
        settings.pathTemplate = path.GetTemplate();
        file.KeepAsWritten(keys::pathTemplate, "");
        const std::string line = std::string(apptexts::templateTooLongStart) + std::to_string(t.text.size()) +
                                 apptexts::templateTooLongEnd + path.GetTemplate();
        report.LogError(line.c_str(), 0);
        return;
    }
    settings.templateFromUser = t.lossless && !text.empty();
    path.SetTemplate(settings.templateFromUser ? text.c_str() : nullptr);
    settings.pathTemplate = path.GetTemplate();
    Check(file, report, keys::pathTemplate, t, settings.templateFromUser ? text : std::string(), apptexts::notAsWritten,
          path.GetTemplate());
}

// A file the program cannot read whole stays as it is: the run goes on the defaults.
void OpenFile(SettingsFile& file, ErrorReport& report) {
    const SettingsFile::Access access = file.Open();
    const DWORD error = GetLastError();
    if (access == SettingsFile::Access::tooLarge)
        report.LogError((std::string(file.path) + apptexts::settingsTooLarge).c_str(), 0);
    if (access == SettingsFile::Access::unreadable)
        report.LogError((std::string(file.path) + apptexts::settingsUnreadable).c_str(), int(error));
    if (access == SettingsFile::Access::undecodable)
        report.LogError((std::string(file.path) + keys::settingsUndecodable).c_str(), 0);
    if (access == SettingsFile::Access::binary)
        report.LogError((std::string(file.path) + keys::settingsBinary).c_str(), 0);
}

// Lines of the program's keys that no read takes (repeated, above every header): each
// one line; the file keeps them.
void ReportUntakenLines(const SettingsFile& file, ErrorReport& report) {
    std::vector<const char*> known(std::begin(keys::hotkeyKeys), std::end(keys::hotkeyKeys));
    for (const Setting& s : settingRows) known.push_back(s.key);
    for (const SettingsFile::Finding& finding : file.Findings(keys::section, known))
        report.LogError(finding.text.c_str(), 0);
}

// A number, a flag, the counter, the format or the quality, by the rule of its row.
void LoadSetting(SettingsFile& file, ErrorReport& report, Settings& settings, const Setting& s) {
    const Taken t = Take(file, s.key);
    const char* refusal = nullptr;
    const int value = s.rule->fromFile(Number(t, s.defaultValue), t.fits, refusal);
    settings.*s.member = value;
    Check(file, report, s.key, t, std::to_string(value), s.rule->notAsWritten, std::string(), refusal);
}

}  // namespace

SettingsStore::SettingsStore(ErrorReport& report, const std::string& startFolder)
    : report(report), pathFits(false), window(nullptr), counterPending(false), pendingCounter(0) {
    if (!startFolder.empty() && startFolder.size() + sizeof apptexts::settingsFileName <= MAX_PATH)
        pathFits = file.SetPath((startFolder + apptexts::settingsFileName).c_str());
}

void SettingsStore::Load(Settings& settings, SavePath& path, HotkeySlots& hotkeys) {
    OpenFile(file, report);
    ReportUntakenLines(file, report);
    for (int i = 0; i < hotkeyCount; ++i) LoadHotkey(file, report, hotkeys, i, apptexts::loadSettingsLabel);
    for (const Setting& s : settingRows) {
        if (s.rule->isTemplate) LoadTemplate(file, report, settings, path);
        else LoadSetting(file, report, settings, s);
    }
}

bool SettingsStore::Save(const Settings& settings, const HotkeySlots& hotkeys) {
    std::vector<SettingsFile::Value> values;
    for (int i = 0; i < hotkeyCount; ++i) values.push_back({keys::hotkeyKeys[i], std::to_string(hotkeys[i].GetCode())});
    for (const Setting& s : settingRows) values.push_back({s.key, WrittenText(settings, s)});
    const bool written = file.Write(keys::section, values);
    if (!written) report.LogError(file.path, int(GetLastError()));
    else CounterWritten(true, 0);
    return written;
}

void SettingsStore::StoreCounter(int value) {
    if (!pathFits) return;
    // Only this key: the rest of the file stays as the user or the last exit wrote it.
    pendingCounter = value;
    const bool written = file.WriteInt(keys::section, keys::totalPictures, value);
    CounterWritten(written, written ? 0 : GetLastError());
}

void SettingsStore::StartCounter(int value) {
    if (!pathFits) return;
    pendingCounter = value;
    writing = writer.Start(WriteAhead, this);
    if (!writing) StoreCounter(value);
}

void SettingsStore::WriteAhead(void* argument) {
    auto& store = *static_cast<SettingsStore*>(argument);
    store.aheadWritten = store.file.WriteInt(keys::section, keys::totalPictures, store.pendingCounter);
    store.aheadError = store.aheadWritten ? 0 : GetLastError();
}

void SettingsStore::FinishCounter() {
    if (!writing) return;
    WaitForSingleObject(writer.Done(), INFINITE);
    writing = false;
    CounterWritten(aheadWritten, aheadError);
}

void SettingsStore::CounterWritten(bool written, DWORD error) {
    if (written) {
        if (!counterPending) return;
        counterPending = false;
        if (window) KillTimer(window, counterRetryTimerId);
        return;
    }
    // One line while the file stays held: the next picture and the timer try again
    // without a line each.
    if (!counterPending) report.LogError(file.path, int(error));
    counterPending = true;
    if (window) SetTimer(window, counterRetryTimerId, counterRetryPeriod, nullptr);
}

void SettingsStore::RetryCounter() {
    // Only a write that failed is tried again: another program can post the tick.
    if (counterPending) StoreCounter(pendingCounter);
}

