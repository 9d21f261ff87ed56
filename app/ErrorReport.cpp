#include "app/ErrorReport.h"

#include "app/AppTexts.h"
#include "config/ConfigTexts.h"
#include "config/HotkeySlot.h"
#include "res/resource.h"

ErrorReport::ErrorReport(TrayIcon& tray, const std::string& startFolder) : tray(tray) {
    if (startFolder.empty() || startFolder.size() + sizeof apptexts::errorLogFileName > MAX_PATH) return;
    logPath = startFolder + apptexts::errorLogFileName;
    log.fileName = logPath.c_str();
}

void ErrorReport::LogError(const char* text, int code, const char* kind) {
    const std::string tip = log.Append(text, code, kind);
    ShowErrorTip(tip.c_str());
}

void ErrorReport::LogHotkeyFailure(const char* label, int slot, DWORD error) {
    if (slot < 0 || slot >= hotkeyCount) return;
    const std::string tip = log.AppendRegistration(label, configtexts::hotkeyKeys[slot], int(error));
    ShowErrorTip(tip.c_str());
}

bool ErrorReport::ShowNormalTip() {
    return tray.SetTipAndIcon(apptexts::productTitle, IDI_TRAY_NORMAL);
}

bool ErrorReport::ShowErrorTip(const char* text) {
    return tray.SetTipAndIcon(text, IDI_TRAY_ERROR);
}
