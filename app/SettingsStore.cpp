// All options, the corrections, the template and the hotkeys, read from settings.ini
// once at start-up and written back in full.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "config/ConfigTexts.h"


namespace keys = configtexts;

static unsigned char AsFlag(int value) { return value != 0 ? 1 : 0; }
static unsigned char LowByte(int value) { return static_cast<unsigned char>(value & 0xFF); }

bool CaptureController::LoadSettingsFromFile() {
    const char* section = keys::section;
    SettingsFile& file = settingsFile;

    lstrcpynA(logLabel, apptexts::loadSettingsLabel, sizeof logLabel);
    for (int i = 0; i < hotkeyCount; ++i) {
        WORD code = static_cast<WORD>(file.ReadInt(section, keys::hotkeyKeys[i], "0") & 0xFFFF);
        // A slot that fails keeps its code, so that it is written back as the user set it.
        if (!hotkeys[i].Assign(code, i)) LogHotkeyFailure(logLabel, i);
    }

    areaLeft = file.ReadInt(section, keys::areaLeft, "0");
    areaTop = file.ReadInt(section, keys::areaTop, "0");
    areaWidth = file.ReadInt(section, keys::areaWidth, "0");
    areaHeight = file.ReadInt(section, keys::areaHeight, "0");
    onDblShowMain = AsFlag(file.ReadInt(section, keys::onDblShowMain, "1"));
    // A counter below 0 names no picture: it reads as 0.
    totalPictures = file.ReadInt(section, keys::totalPictures, "0");
    if (totalPictures < 0) totalPictures = 0;
    inAutoPause = file.ReadInt(section, keys::inAutoPause, "250");
    checkMenu = AsFlag(file.ReadInt(section, keys::checkMenu, "0"));
    autoAction = file.ReadInt(section, keys::autoAction, "1");
    captureWithCursor = AsFlag(file.ReadInt(section, keys::captureWithCursor, "1"));
    captureVideo = AsFlag(file.ReadInt(section, keys::captureVideo, "0"));
    showWhereSaveMenu = AsFlag(file.ReadInt(section, keys::showWhereSaveMenu, "0"));
    compressionType = LowByte(file.ReadInt(section, keys::compressionType, "1"));
    jpgQuality = LowByte(file.ReadInt(section, keys::jpgQuality, "100"));

    grabber.withCursor = captureWithCursor != 0;

    savePath.SetTemplate(file.ReadString(section, keys::pathTemplate, ""));

    grabber.margins->left = file.ReadInt(section, keys::correctLeft, "0");
    grabber.margins->top = file.ReadInt(section, keys::correctTop, "0");
    grabber.margins->right = file.ReadInt(section, keys::correctRight, "0");
    grabber.margins->bottom = file.ReadInt(section, keys::correctBottom, "0");
    return true;
}

bool CaptureController::SaveSettingsToFile() {
    const char* section = keys::section;
    SettingsFile& file = settingsFile;

    for (int i = 0; i < hotkeyCount; ++i) file.WriteInt(section, keys::hotkeyKeys[i], hotkeys[i].GetCode());

    file.WriteInt(section, keys::areaLeft, areaLeft);
    file.WriteInt(section, keys::areaTop, areaTop);
    file.WriteInt(section, keys::areaWidth, areaWidth);
    file.WriteInt(section, keys::areaHeight, areaHeight);
    file.WriteInt(section, keys::onDblShowMain, AsFlag(onDblShowMain));
    file.WriteInt(section, keys::totalPictures, totalPictures);
    file.WriteInt(section, keys::inAutoPause, inAutoPause);
    file.WriteInt(section, keys::checkMenu, AsFlag(checkMenu));
    file.WriteInt(section, keys::autoAction, autoAction);
    file.WriteInt(section, keys::captureWithCursor, AsFlag(captureWithCursor));
    file.WriteInt(section, keys::captureVideo, AsFlag(captureVideo));
    file.WriteInt(section, keys::showWhereSaveMenu, AsFlag(showWhereSaveMenu));
    file.WriteInt(section, keys::compressionType, compressionType);
    file.WriteInt(section, keys::jpgQuality, jpgQuality);

    file.WriteString(section, keys::pathTemplate, savePath.GetTemplate());

    file.WriteInt(section, keys::correctLeft, grabber.margins->left);
    file.WriteInt(section, keys::correctTop, grabber.margins->top);
    file.WriteInt(section, keys::correctRight, grabber.margins->right);
    file.WriteInt(section, keys::correctBottom, grabber.margins->bottom);
    return true;
}
