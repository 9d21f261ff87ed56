#include "app/CaptureController.h"

#include "app/AppTexts.h"
#include "app/FileDialogs.h"
#include "app/Globals.h"
#include "config/ConfigTexts.h"
#include "res/resource.h"

#include <cstring>

CaptureController::CaptureController()
    : hotkeys(),
      areaLeft(0), areaTop(0), areaWidth(0), areaHeight(0),
      onDblShowMain(0), captureWithCursor(0), captureVideo(0), showWhereSaveMenu(0),
      checkMenu(0), compressionType(0), jpgQuality(0),
      totalPictures(0), inAutoPause(0), autoAction(0),
      templateFromUser(false),
      currentDirectory(),
      errorLogPath(),
      settingsPathFits(false),
      choosingWhereToSave(false),
      autoCaptureRunning(false) {
    grabber.withCursor = true;

    DWORD length = GetCurrentDirectoryA(MAX_PATH, currentDirectory);
    if (length == 0 || length >= MAX_PATH) {
        currentDirectory[0] = 0;
        return;
    }
    if (length + sizeof apptexts::settingsFileName <= MAX_PATH) {
        char settingsPath[MAX_PATH] = {};
        std::memcpy(settingsPath, currentDirectory, length);
        std::memcpy(settingsPath + length, apptexts::settingsFileName, sizeof apptexts::settingsFileName);
        settingsPathFits = settingsFile.SetPath(settingsPath);
    }
    if (length + sizeof apptexts::errorLogFileName <= MAX_PATH) {
        std::memcpy(errorLogPath, currentDirectory, length);
        std::memcpy(errorLogPath + length, apptexts::errorLogFileName, sizeof apptexts::errorLogFileName);
        errorLog.fileName = errorLogPath;
    }
}

void CaptureController::SetFixedArea(int left, int top, int right, int bottom) {
    areaLeft = left;
    areaTop = top;
    areaWidth = right - left;
    areaHeight = bottom - top;
}

bool CaptureController::ShowNormalTip() {
    return tray.SetTipAndIcon(apptexts::productTitle, IDI_TRAY_NORMAL);
}

bool CaptureController::ShowErrorTip(const char* text) {
    return tray.SetTipAndIcon(text, IDI_TRAY_ERROR);
}

void CaptureController::DiscardCapture() {
    grabber.Free();
}

void CaptureController::CountSavedPicture() {
    // The dialog shows the number the file just saved was named with.
    if (settingsDlg) SetDlgItemInt(settingsDlg, IDC_TOTAL_PICTURES, UINT(totalPictures), FALSE);
    // The counter stops at its end: past it the numbers would start again from below.
    if (totalPictures < lastCounterValue) ++totalPictures;
}

void CaptureController::RegisterAllHotkeys() {
    for (HotkeySlot& slot : hotkeys) slot.Register();
}

void CaptureController::UnregisterAllHotkeys() {
    for (HotkeySlot& slot : hotkeys) slot.Unregister();
}

void CaptureController::LogError(const char* text, int code, const char* kind) {
    std::string tip = errorLog.Append(text, code, kind);
    ShowErrorTip(tip.c_str());
}

void CaptureController::LogHotkeyFailure(const char* text, int slot) {
    if (slot < 0 || slot >= hotkeyCount) return;
    std::string tip = errorLog.AppendRegistration(text, configtexts::hotkeyKeys[slot], int(hotkeys[slot].error));
    ShowErrorTip(tip.c_str());
}

int CaptureController::LowerSlotWithSameKey(int slot) const {
    for (int lower = 0; lower < slot; ++lower)
        if (hotkeys[slot].keyCode != 0 && hotkeys[lower].keyCode == hotkeys[slot].keyCode) return lower;
    return -1;
}

bool CaptureController::BrowseSaveFolder(HWND owner) {
    std::string folder;
    if (!BrowseForFolder(owner, folder) || !savePath.SetFolder(folder.c_str())) return false;
    templateFromUser = true;
    return true;
}

autorun::Program CaptureController::AutorunProgram() const {
    // Paths of any length the module may have; the Run value names the program by it.
    std::string path(32768, 0);
    path.resize(GetModuleFileNameA(nullptr, &path[0], DWORD(path.size())));
    return {path, currentDirectory};
}

AboutFacts CaptureController::FactsForAbout() const {
    AboutFacts facts;
    facts.guide = CompanionFile(apptexts::guideFileName);
    facts.settings = std::string(currentDirectory) + apptexts::settingsFileName;
    facts.errorLog = errorLogPath;
    return facts;
}

std::string CaptureController::CompanionFile(const char* name) const {
    std::string inStartFolder = std::string(currentDirectory) + name;
    if (GetFileAttributesA(inStartFolder.c_str()) != INVALID_FILE_ATTRIBUTES) return inStartFolder;
    char programPath[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, programPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return inStartFolder;
    char* lastSlash = std::strrchr(programPath, '\\');
    if (!lastSlash) return inStartFolder;
    *lastSlash = 0;
    std::string besideProgram = std::string(programPath) + name;
    return GetFileAttributesA(besideProgram.c_str()) != INVALID_FILE_ATTRIBUTES ? besideProgram : inStartFolder;
}

void CaptureController::WriteAutorun() {
    const autorun::Outcome outcome = autorun::Enable(autorun::RunKeys(), apptexts::productTitle, AutorunProgram());
    if (outcome.user != ERROR_SUCCESS) LogError(apptexts::autorunNotWritten, int(outcome.user));
    if (outcome.machine != ERROR_SUCCESS) LogError(apptexts::autorunMachineValueKept, int(outcome.machine));
}

void CaptureController::DeleteAutorun() {
    const autorun::Outcome outcome = autorun::Disable(autorun::RunKeys(), apptexts::productTitle, AutorunProgram());
    if (outcome.user != ERROR_SUCCESS) LogError(apptexts::autorunNotDeleted, int(outcome.user));
    if (outcome.machine != ERROR_SUCCESS) LogError(apptexts::autorunMachineValueRemains, int(outcome.machine));
}

bool CaptureController::IsAutorunSet() {
    return autorun::IsSet(autorun::RunKeys(), apptexts::productTitle, AutorunProgram());
}

void CaptureController::StartVideoGuard() {
    // The start-up directory, where settings.ini is (a Save As dialog may have moved
    // the current directory since), or else the program's own folder.
    videoGuard.Start(CompanionFile(apptexts::mediaFileName).c_str());
}

void CaptureController::SuspendVideoGuard() {
    videoGuard.Suspend();
}

void CaptureController::StopVideoGuard() {
    videoGuard.End();
}
