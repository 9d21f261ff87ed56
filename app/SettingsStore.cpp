// All options, the corrections, the template and the hotkeys, read from settings.ini
// once at start-up and written back in full.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "config/ConfigTexts.h"

#include <climits>
#include <string>

namespace keys = configtexts;

namespace {

constexpr int maxQuality = 100;
constexpr int unknownFormat = 4;  // no writer: every save fails and says so

unsigned char AsFlag(int value) { return value != 0 ? 1 : 0; }

// A number of the file; one that does not fit 32 bits is refused loudly: this run uses
// the nearest 32-bit value, and the user's text stays in the file.
int ReadNumber(CaptureController& c, const char* key, const char* defaultText) {
    const std::string text = c.settingsFile.ReadText(keys::section, key, defaultText);
    bool fits = true;
    const int number = ParseLeadingInt(text.c_str(), &fits);
    if (!fits) {
        const std::string substitute = std::to_string(number);
        c.settingsFile.KeepAsWritten(key, text, substitute);
        c.LogError((std::string(key) + "=" + text + apptexts::numberOutOfRange + substitute).c_str(), 0);
    }
    return number;
}

// The nearest value of a range: a number beyond it is never wrapped into another one.
int Clamp(long long value, int lowest, int highest) {
    return value < lowest ? lowest : value > highest ? highest : int(value);
}

void LoadHotkey(CaptureController& c, int slot) {
    const char* key = keys::hotkeyKeys[slot];
    const std::string text = c.settingsFile.ReadText(keys::section, key, "0");
    bool fits = true;
    const int code = ParseLeadingInt(text.c_str(), &fits);
    if (fits && IsControlFormCode(code)) {
        // A slot that fails keeps its code, so that it is written back as the user set it.
        if (!c.hotkeys[slot].Assign(WORD(code), slot)) c.LogHotkeyFailure(logLabel, slot);
        return;
    }
    // No combination at all: the slot stays empty, and the value stays in the file for
    // the user to correct.
    c.hotkeys[slot].Assign(0, slot);
    c.settingsFile.KeepAsWritten(key, text, "0");
    const std::string line = std::string(logLabel) + " " + key + "=" + text + apptexts::noKeyCombination;
    c.errorLog.AppendRegistration(line.c_str(), unsigned(slot), 0);
    c.ShowErrorTip(line.c_str());
}

// A file saved as UTF-8 by an editor is taken as UTF-8 and kept in the code page the
// program writes.
void TakeEncoding(CaptureController& c) {
    switch (c.settingsFile.ConvertFromUtf8()) {
    case SettingsFile::Encoding::utf8Lossy: c.LogError(apptexts::settingsUtf8Lossy, 0); break;
    case SettingsFile::Encoding::unconverted: c.LogError(apptexts::settingsUtf8NotConverted, -1); break;
    default: break;
    }
}

// A template longer than the program can hold is refused whole: this run uses the
// default, and the user's text stays in the file.
void LoadTemplate(CaptureController& c) {
    const std::string stored = c.settingsFile.ReadText(keys::section, keys::pathTemplate, "");
    if (stored.size() <= maxTemplateLength) {
        c.savePath.SetTemplate(stored.empty() ? nullptr : stored.c_str());
        return;
    }
    c.savePath.SetTemplate(nullptr);
    c.settingsFile.KeepAsWritten(keys::pathTemplate, stored, c.savePath.GetTemplate());
    const std::string line = std::string(apptexts::templateTooLongStart) + std::to_string(stored.size()) +
                             apptexts::templateTooLongEnd + c.savePath.GetTemplate();
    c.LogError(line.c_str(), 0);
}

}  // namespace

bool CaptureController::LoadSettingsFromFile() {
    const char* section = keys::section;
    SettingsFile& file = settingsFile;

    lstrcpynA(logLabel, apptexts::loadSettingsLabel, sizeof logLabel);
    TakeEncoding(*this);
    for (int i = 0; i < hotkeyCount; ++i) LoadHotkey(*this, i);

    areaLeft = ReadNumber(*this, keys::areaLeft, "0");
    areaTop = ReadNumber(*this, keys::areaTop, "0");
    areaWidth = ReadNumber(*this, keys::areaWidth, "0");
    areaHeight = ReadNumber(*this, keys::areaHeight, "0");
    onDblShowMain = AsFlag(file.ReadInt(section, keys::onDblShowMain, "1"));
    // A counter below 0 names no picture: it reads as 0; above the largest it is the
    // largest.
    totalPictures = Clamp(ParseLeadingInt(file.ReadText(section, keys::totalPictures, "0").c_str()), 0, INT_MAX);
    inAutoPause = ReadNumber(*this, keys::inAutoPause, "250");
    checkMenu = AsFlag(file.ReadInt(section, keys::checkMenu, "0"));
    autoAction = ReadNumber(*this, keys::autoAction, "1");
    captureWithCursor = AsFlag(file.ReadInt(section, keys::captureWithCursor, "1"));
    captureVideo = AsFlag(file.ReadInt(section, keys::captureVideo, "0"));
    showWhereSaveMenu = AsFlag(file.ReadInt(section, keys::showWhereSaveMenu, "0"));

    // A code 4..255 stays as stored, and every save then fails with its own line; a
    // number beyond a byte is not cut to its low bits into a valid code.
    const std::string format = file.ReadText(section, keys::compressionType, "1");
    bool formatFits = true;
    const int formatCode = ParseLeadingInt(format.c_str(), &formatFits);
    if (formatFits && formatCode >= 0 && formatCode <= 255) {
        compressionType = static_cast<unsigned char>(formatCode);
    } else {
        compressionType = unknownFormat;
        file.KeepAsWritten(keys::compressionType, format, std::to_string(unknownFormat));
        LogError((std::string(keys::compressionType) + "=" + format + apptexts::noFormat).c_str(), 0);
    }
    // Above 100 the best quality; below 0, as files have long had it, the best too
    // (never a low-bits value such as 300 giving 44).
    const int quality = ParseLeadingInt(file.ReadText(section, keys::jpgQuality, "100").c_str());
    jpgQuality = static_cast<unsigned char>(quality < 0 ? maxQuality : Clamp(quality, 0, maxQuality));

    grabber.withCursor = captureWithCursor != 0;

    LoadTemplate(*this);

    grabber.margins->left = ReadNumber(*this, keys::correctLeft, "0");
    grabber.margins->top = ReadNumber(*this, keys::correctTop, "0");
    grabber.margins->right = ReadNumber(*this, keys::correctRight, "0");
    grabber.margins->bottom = ReadNumber(*this, keys::correctBottom, "0");
    return true;
}

bool CaptureController::SaveSettingsToFile() {
    const char* section = keys::section;
    SettingsFile& file = settingsFile;
    // Every key is written even after a failure; the first failure's reason is logged.
    bool written = true;
    DWORD failure = 0;
    auto note = [&](bool ok) {
        if (ok || !written) return;
        written = false;
        failure = GetLastError();
    };

    for (int i = 0; i < hotkeyCount; ++i) note(file.WriteInt(section, keys::hotkeyKeys[i], hotkeys[i].GetCode()));

    note(file.WriteInt(section, keys::areaLeft, areaLeft));
    note(file.WriteInt(section, keys::areaTop, areaTop));
    note(file.WriteInt(section, keys::areaWidth, areaWidth));
    note(file.WriteInt(section, keys::areaHeight, areaHeight));
    note(file.WriteInt(section, keys::onDblShowMain, AsFlag(onDblShowMain)));
    note(file.WriteInt(section, keys::totalPictures, totalPictures));
    note(file.WriteInt(section, keys::inAutoPause, inAutoPause));
    note(file.WriteInt(section, keys::checkMenu, AsFlag(checkMenu)));
    note(file.WriteInt(section, keys::autoAction, autoAction));
    note(file.WriteInt(section, keys::captureWithCursor, AsFlag(captureWithCursor)));
    note(file.WriteInt(section, keys::captureVideo, AsFlag(captureVideo)));
    note(file.WriteInt(section, keys::showWhereSaveMenu, AsFlag(showWhereSaveMenu)));
    note(file.WriteInt(section, keys::compressionType, compressionType));
    note(file.WriteInt(section, keys::jpgQuality, jpgQuality));

    note(file.WriteString(section, keys::pathTemplate, savePath.GetTemplate()));

    note(file.WriteInt(section, keys::correctLeft, grabber.margins->left));
    note(file.WriteInt(section, keys::correctTop, grabber.margins->top));
    note(file.WriteInt(section, keys::correctRight, grabber.margins->right));
    note(file.WriteInt(section, keys::correctBottom, grabber.margins->bottom));

    if (!written) LogError(file.path, int(failure));
    return written;
}
