#include "app/CaptureController.h"

#include "app/AppTexts.h"
#include "app/FileDialogs.h"
#include "app/InteractiveCapture.h"
#include "capture/AreaSelection.h"
#include "res/resource.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// The current directory, "" when it cannot be read whole.
std::string CurrentDirectory() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

}  // namespace

CaptureController::CaptureController(HINSTANCE instance)
    : instance(instance),
      window(nullptr),
      startFolder(CurrentDirectory()),
      report(tray, startFolder),
      hotkeys(),
      store(report, startFolder),
      openDialog(nullptr),
      saver(grabber, encoders, savePath, settings, store, report, tray, openDialog, window),
      shell(report, startFolder, openDialog),
      choosingWhereToSave(false),
      autoCaptureRunning(false),
      idleReleasePending(false),
      delayedAction(noDelayedAction),
      delayedModifiers(notFromHotkey),
      delayStart(0),
      shownSeconds(0) {
    grabber.withCursor = true;
}

void CaptureController::AttachWindow(HWND mainWindow) {
    window = mainWindow;
    store.AttachWindow(mainWindow);
    for (HotkeySlot& slot : hotkeys) slot.owner = mainWindow;
}

void CaptureController::SetFixedArea(int left, int top, int right, int bottom) {
    settings.areaLeft = left;
    settings.areaTop = top;
    settings.areaWidth = right - left;
    settings.areaHeight = bottom - top;
}

void CaptureController::DiscardCapture() {
    grabber.Free();
}

void CaptureController::RegisterAllHotkeys() {
    for (HotkeySlot& slot : hotkeys) slot.Register();
}

void CaptureController::UnregisterAllHotkeys() {
    for (HotkeySlot& slot : hotkeys) slot.Unregister();
}

void CaptureController::HandGrabberItsOptions() {
    grabber.withCursor = settings.captureWithCursor != 0;
    grabber.margins = settings.Margins();
}

bool CaptureController::LoadSettingsFromFile() {
    store.Load(settings, savePath, hotkeys);
    HandGrabberItsOptions();
    return true;
}

bool CaptureController::SaveSettingsToFile() {
    return store.Save(settings, hotkeys);
}

void CaptureController::ApplySettings(const Settings& edited, const HotkeyCodes& hotkeyCodes, bool autorun) {
    for (int i = 0; i < hotkeyCount; ++i) {
        // A combination that another program holds stays assigned, as at start-up,
        // since it may be free later. (The dialog lets no combination through twice.)
        if (!hotkeys[i].Assign(hotkeyCodes[i], i))
            report.LogHotkeyFailure(apptexts::settingsDialogLabel, i, hotkeys[i].error);
    }
    const int counter = settings.totalPictures;
    settings = edited;
    settings.totalPictures = counter;
    // Set again even when unchanged: the date tokens take the date of this moment.
    savePath.SetTemplate(settings.pathTemplate.c_str());
    settings.pathTemplate = savePath.GetTemplate();
    HandGrabberItsOptions();

    if (autorun) WriteAutorun();
    else DeleteAutorun();
    if (settings.captureVideo) StartVideoGuard();
    else SuspendVideoGuard();
    SaveSettingsToFile();
}

bool CaptureController::BrowseSaveFolder(HWND owner) {
    std::string folder;
    if (!BrowseForFolder(owner, folder) || !savePath.SetFolder(folder.c_str())) return false;
    settings.pathTemplate = savePath.GetTemplate();
    settings.templateFromUser = true;
    return true;
}

autorun::Program CaptureController::AutorunProgram() const {
    // Paths of any length the module may have; the Run value names the program by it.
    std::string path(32768, 0);
    path.resize(GetModuleFileNameA(nullptr, &path[0], DWORD(path.size())));
    return {path, startFolder};
}

AboutFacts CaptureController::FactsForAbout() const {
    AboutFacts facts;
    facts.guide = shell.CompanionFile(apptexts::guideFileName);
    facts.settings = store.Path();
    facts.errorLog = report.LogPath();
    return facts;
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
    videoGuard.Start(shell.CompanionFile(apptexts::mediaFileName).c_str());
}

void CaptureController::SuspendVideoGuard() {
    videoGuard.Suspend();
}

void CaptureController::StopVideoGuard() {
    videoGuard.End();
}

// ---------------------------------------------------------------------------------
// CaptureAction numbers become work here; every finished capture goes through
// OnCaptured.

unsigned int ActionOfAutoEntry(int entry) {
    static const unsigned int listActions[] = {actionActiveWindow, actionDesktop, actionClientArea, actionFixedArea};
    if (entry >= 0 && entry < 4) return listActions[entry];
    return unsigned(entry);
}

namespace {

// Whether any monitor shows a part of the area (screen coordinates; width and height
// positive). An edge beyond the coordinates' range lies beyond every monitor anyway.
bool OnSomeMonitor(int left, int top, int width, int height) {
    const long long right = (std::min)(static_cast<long long>(left) + width, static_cast<long long>(INT_MAX));
    const long long bottom = (std::min)(static_cast<long long>(top) + height, static_cast<long long>(INT_MAX));
    const RECT r = {left, top, LONG(right), LONG(bottom)};
    return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

}  // namespace

void CaptureController::RunAction(unsigned int action, UINT hotkeyModifiers) {
    if (choosingWhereToSave && action <= actionSelectArea) return;
    // While the area overlay stands, the screen shows its frozen picture and its cues:
    // no capture of another kind is to take them.
    if (areaOverlay.IsOpen() && action <= actionSelectArea) return;
    // The notification of the last picture is not to be in this one. One that is not on
    // the screen goes after a capture that saves at once; before the picker's frames or
    // the overlay, which stand for as long as the user likes.
    if (action <= actionSelectArea) saver.ClearNotice(action <= actionFixedArea);

    switch (action) {
    case actionActiveWindow:
        OnGrabbed(grabber.CaptureActiveWindow(), hotkeyModifiers);
        break;
    case actionActiveChild: {
        const bool grabbed = grabber.CaptureMdiChild();
        if (!grabbed && grabber.targetProblem == TargetProblem::none) {
            LogError(apptexts::mdiChildNotFound, -1);
            break;
        }
        OnGrabbed(grabbed, hotkeyModifiers);
        break;
    }
    case actionClientArea:
        OnGrabbed(grabber.CaptureClientArea(settings.checkMenu != 0), hotkeyModifiers);
        break;
    case actionDesktop:
        OnGrabbed(grabber.CaptureDesktop(), hotkeyModifiers);
        break;
    case actionFixedArea:
        // An empty or inverted area would give a picture of nothing.
        if (settings.areaWidth <= 0 || settings.areaHeight <= 0) {
            LogError(apptexts::areaNotSet, 0);
            break;
        }
        // An area that no monitor shows would be a black picture counted as success.
        if (!OnSomeMonitor(settings.areaLeft, settings.areaTop, settings.areaWidth, settings.areaHeight)) {
            LogError(apptexts::areaOffScreen, 0);
            break;
        }
        OnGrabbed(grabber.CaptureRect(settings.areaLeft, settings.areaTop, settings.areaWidth, settings.areaHeight),
                  hotkeyModifiers);
        break;
    case actionWindowPicker:
        ToggleWindowPicker(hotkeyModifiers);
        break;
    case actionSelectArea:
        // A request without a hotkey here is the tray's; a tick's comes through RunAutoCaptureTick.
        SelectAndCapture(hotkeyModifiers, hotkeyModifiers == notFromHotkey);
        break;
    case actionStartAuto:
        // 0 would capture as fast as the disk takes it; a negative or huge period is
        // no interval a user means.
        if (settings.inAutoPause < minAutoPause || settings.inAutoPause > maxAutoPause) {
            LogError((std::to_string(settings.inAutoPause) + apptexts::autoPauseOutOfRange).c_str(), 0);
            break;
        }
        // Setting the same id again replaces a running timer with the new period.
        if (SetTimer(window, autoCaptureTimerId, UINT(settings.inAutoPause), nullptr)) autoCaptureRunning = true;
        break;
    case actionStopAuto:
        StopAutoCapture();
        break;
    default:
        break;
    }
    tray.FinishHiding();
}

void CaptureController::RunAutoCaptureTick() {
    // A tick that another program posted while no auto-capture runs takes no picture.
    if (!autoCaptureRunning) return;
    const unsigned int action = ActionOfAutoEntry(settings.autoAction);
    saver.SetAutoCapturing(true);
    if (action != actionSelectArea || choosingWhereToSave) {
        RunAction(action);
        saver.SetAutoCapturing(false);
        return;
    }
    // The overlay covers the whole screen at every tick: the user's Esc or "Отмена"
    // must end what keeps reopening it.
    const INT_PTR end = SelectAndCapture();
    saver.SetAutoCapturing(false);
    if (end == overlayCancelled || end == overlayEscaped) StopAutoCapture();
}

namespace {

bool IsDelayable(unsigned int action) {
    return action <= actionFixedArea || action == actionSelectArea;
}

}  // namespace

void CaptureController::RequestAction(unsigned int action, UINT hotkeyModifiers) {
    if (!IsDelayable(action) || (settings.captureDelay <= 0 && !IsDelaying())) {
        RunAction(action, hotkeyModifiers);
        return;
    }
    // A capture pending in the where-to-save menu is not to be replaced (RunAction).
    if (choosingWhereToSave) return;
    if (IsDelaying() && delayedAction == action) {
        CancelDelayedCapture();
        return;
    }
    if (settings.captureDelay <= 0) {
        CancelDelayedCapture();
        RunAction(action, hotkeyModifiers);
        return;
    }
    if (!IsDelaying()) {
        tipBeforeDelay = tray.tipText;
        // Held only while waiting: Esc belongs to the other programs otherwise.
        RegisterHotKey(window, delayCancelHotkeyId, 0, VK_ESCAPE);
        SetTimer(window, captureDelayTimerId, captureDelayPeriod, nullptr);
    }
    delayedAction = action;
    delayedModifiers = hotkeyModifiers;
    delayStart = GetTickCount();
    ShowCountdown(settings.captureDelay);
}

void CaptureController::ShowCountdown(int seconds) {
    shownSeconds = seconds;
    char tip[sizeof apptexts::delayTipFormat + 16];
    std::snprintf(tip, sizeof tip, apptexts::delayTipFormat, seconds);
    // The icon stays: an error shown before the wait is still to be seen.
    tray.Modify(tip, OwnedIcon());
}

void CaptureController::OnDelayTick() {
    if (!IsDelaying()) {
        KillTimer(window, captureDelayTimerId);
        return;
    }
    const DWORD delay = DWORD(settings.captureDelay) * 1000;
    const DWORD elapsed = GetTickCount() - delayStart;
    if (elapsed < delay) {
        const int left = int((delay - elapsed + 999) / 1000);
        if (left != shownSeconds) ShowCountdown(left);
        return;
    }
    const unsigned int action = delayedAction;
    const UINT modifiers = delayedModifiers;
    EndDelay();
    RunAction(action, modifiers);
}

void CaptureController::CancelDelayedCapture() {
    if (IsDelaying()) EndDelay();
}

void CaptureController::EndDelay() {
    KillTimer(window, captureDelayTimerId);
    UnregisterHotKey(window, delayCancelHotkeyId);
    delayedAction = noDelayedAction;
    delayedModifiers = notFromHotkey;
    if (!tipBeforeDelay.empty()) tray.Modify(tipBeforeDelay.c_str(), OwnedIcon());
    tipBeforeDelay.clear();
}

void CaptureController::StopAutoCapture() {
    KillTimer(window, autoCaptureTimerId);
    autoCaptureRunning = false;
    // A failure that repeated with every tick has stopped with them.
    report.EndRepeats();
    saver.NotifyAfterAutoCapture();
    ScheduleIdleRelease();
}

void CaptureController::ScheduleIdleRelease() {
    // Setting the same id again restarts the wait.
    idleReleasePending = SetTimer(window, idleReleaseTimerId, idleReleaseDelay, nullptr) != 0;
}

void CaptureController::ReleaseIdleMemory() {
    // Only the wait that the program started ends here.
    if (!idleReleasePending) return;
    idleReleasePending = false;
    KillTimer(window, idleReleaseTimerId);
    // While auto-capture runs, the next tick is as fast as the ones before; its stop
    // starts the wait again.
    if (autoCaptureRunning) return;
    grabber.ReleaseSpare();
    encoders.ReleaseKept();
    store.Park();
}

namespace {

// Why a window mode saved nothing, for error.log and the tip.
const char* TextOf(TargetProblem problem) {
    switch (problem) {
    case TargetProblem::minimised: return apptexts::windowMinimised;
    case TargetProblem::hidden: return apptexts::windowHidden;
    case TargetProblem::noSize: return apptexts::windowWithoutSize;
    default: return apptexts::captureFailed;
    }
}

}  // namespace

void CaptureController::OnGrabbed(bool grabbed, UINT hotkeyModifiers) {
    if (!grabbed && grabber.targetProblem != TargetProblem::none) {
        LogError(TextOf(grabber.targetProblem), 0);
        return;
    }
    if (!grabbed) {
        LogError(apptexts::captureFailed, int(grabber.error));
    } else {
        OnCaptured(grabber.Dc(), grabber.Bitmap(), hotkeyModifiers);
    }
    // The wait starts once the picture is saved (or the menu's choice made).
    ScheduleIdleRelease();
}

// A hotkey with Ctrl asks for the menu through its own modifiers: by the time the
// capture is done the key may be up again. Any other request reads the physical key
// now (GetKeyState would give the key's state as this thread's input queue last saw it,
// and the hidden window's thread gets no keyboard input).
bool CaptureController::WantsWhereSaveMenu(UINT hotkeyModifiers) const {
    if (hotkeyModifiers != notFromHotkey) return (hotkeyModifiers & MOD_CONTROL) != 0;
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool CaptureController::OnCaptured(HDC memoryDC, HBITMAP bitmap, UINT hotkeyModifiers) {
    if (settings.showWhereSaveMenu || WantsWhereSaveMenu(hotkeyModifiers)) {
        ShowWhereSaveMenu();
        return true;
    }
    return saver.SaveUsual(memoryDC, bitmap);
}

// The choice is carried out here, not sent to the main window as a command: a save
// command that another program sends finds nothing pending and does nothing.
void CaptureController::ShowWhereSaveMenu() {
    tray.FinishHiding();
    choosingWhereToSave = true;
    const UINT choice = tray.menus.Choose(window, IDM_POPUPS, POPUP_WHERE_SAVE);
    choosingWhereToSave = false;
    switch (choice) {
    case CMD_SAVE_USUAL: SaveAsUsual(); break;
    case CMD_SAVE_FLOPPY: SaveToFloppy(); break;
    case CMD_SAVE_AS: SaveWithDialog(); break;
    case CMD_SAVE_DISCARD: DiscardCapture(); break;
    case CMD_SAVE_CLIPBOARD: CopyToClipboard(); break;
    default: break;  // closed without a choice: the capture stays until the next one
    }
}

// ---------------------------------------------------------------------------------
// Captures the user steers: a rectangle dragged out on the area-selection overlay
// (action 6, and the settings dialog's fixed area), and the window picker (action 5).

INT_PTR CaptureController::SelectAndCapture(UINT hotkeyModifiers, bool afterTrayMenu) {
    if (areaOverlay.IsOpen()) return overlayNotOpened;
    if (afterTrayMenu) ClearTrayPopups();
    // Esc and "Отмена" cancel; a click without a drag selects nothing.
    const AreaOverlayResult selection = RunOverlay(areaOverlay, instance, tray.menus);
    if (selection.end == overlayDone && HasArea(selection.band)) {
        Sleep(overlayGoneDelay);
        const RECT& r = selection.band;
        OnGrabbed(grabber.CaptureRect(r.left, r.top, r.right - r.left, r.bottom - r.top), hotkeyModifiers);
    }
    return selection.end;
}

bool CaptureController::PickFixedArea() {
    if (areaOverlay.IsOpen()) return false;
    const AreaOverlayResult selection = RunOverlay(areaOverlay, instance, tray.menus);
    if (!selection.released) return false;
    const RECT& r = selection.band;
    SetFixedArea(r.left, r.top, r.right, r.bottom);
    return true;
}

void CaptureController::ToggleWindowPicker(UINT hotkeyModifiers) {
    if (!picker.IsActive()) {
        if (!picker.Start()) {
            LogError(apptexts::pickerNotStarted, -1);
            return;
        }
        // A hotkey reaches us whichever program has the keyboard, and takes Esc from the
        // others only while the frames show. Where another program holds Esc, the picker
        // ends by its own hotkey or the tray icon alone.
        RegisterHotKey(window, pickerCancelHotkeyId, 0, VK_ESCAPE);
        return;
    }
    HWND framed = StopWindowPicker();
    if (!framed || !IsWindow(framed)) {
        LogError(apptexts::pickedWindowGone, 0);
        return;
    }
    OnGrabbed(grabber.CaptureWindow(framed), hotkeyModifiers);
}

HWND CaptureController::StopWindowPicker() {
    UnregisterHotKey(window, pickerCancelHotkeyId);
    return picker.Stop();
}
