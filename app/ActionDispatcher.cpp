// CaptureAction numbers become work here; every finished capture goes through
// OnCaptured.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "capture/AreaSelection.h"
#include "res/resource.h"

#include <algorithm>
#include <climits>
#include <string>

unsigned int ActionOfAutoEntry(int entry) {
    static const unsigned int listActions[] = {actionActiveWindow, actionDesktop, actionClientArea, actionFixedArea};
    if (entry >= 0 && entry < 4) return listActions[entry];
    return unsigned(entry);
}

// Whether any monitor shows a part of the area (screen coordinates; width and height
// positive). An edge beyond the coordinates' range lies beyond every monitor anyway.
static bool OnSomeMonitor(int left, int top, int width, int height) {
    const long long right = (std::min)(static_cast<long long>(left) + width, static_cast<long long>(INT_MAX));
    const long long bottom = (std::min)(static_cast<long long>(top) + height, static_cast<long long>(INT_MAX));
    const RECT r = {left, top, LONG(right), LONG(bottom)};
    return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

void CaptureController::RunAction(unsigned int action, UINT hotkeyModifiers) {
    if (choosingWhereToSave && action <= actionSelectArea) return;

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
        OnGrabbed(grabber.CaptureClientArea(checkMenu != 0), hotkeyModifiers);
        break;
    case actionDesktop:
        OnGrabbed(grabber.CaptureDesktop(), hotkeyModifiers);
        break;
    case actionFixedArea:
        // An empty or inverted area would give a picture of nothing.
        if (areaWidth <= 0 || areaHeight <= 0) {
            LogError(apptexts::areaNotSet, 0);
            break;
        }
        // An area that no monitor shows would be a black picture counted as success.
        if (!OnSomeMonitor(areaLeft, areaTop, areaWidth, areaHeight)) {
            LogError(apptexts::areaOffScreen, 0);
            break;
        }
        OnGrabbed(grabber.CaptureRect(areaLeft, areaTop, areaWidth, areaHeight), hotkeyModifiers);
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
        if (inAutoPause < minAutoPause || inAutoPause > maxAutoPause) {
            LogError((std::to_string(inAutoPause) + apptexts::autoPauseOutOfRange).c_str(), 0);
            break;
        }
        // Setting the same id again replaces a running timer with the new period.
        if (SetTimer(mainWindow, autoCaptureTimerId, UINT(inAutoPause), nullptr)) autoCaptureRunning = true;
        break;
    case actionStopAuto:
        StopAutoCapture();
        break;
    default:
        break;
    }
}

void CaptureController::RunAutoCaptureTick() {
    const unsigned int action = ActionOfAutoEntry(autoAction);
    if (action != actionSelectArea || choosingWhereToSave) {
        RunAction(action);
        return;
    }
    // The overlay covers the whole screen at every tick: the user's Esc or "Отмена"
    // must end what keeps reopening it.
    const INT_PTR end = SelectAndCapture();
    if (end == overlayCancelled || end == overlayEscaped) StopAutoCapture();
}

void CaptureController::StopAutoCapture() {
    KillTimer(mainWindow, autoCaptureTimerId);
    autoCaptureRunning = false;
    // A failure that repeated with every tick has stopped with them.
    errorLog.EndRepeats();
    ScheduleIdleRelease();
}

void CaptureController::ScheduleIdleRelease() {
    // Setting the same id again restarts the wait.
    SetTimer(mainWindow, idleReleaseTimerId, idleReleaseDelay, nullptr);
}

void CaptureController::ReleaseIdleMemory() {
    KillTimer(mainWindow, idleReleaseTimerId);
    // While auto-capture runs, the next tick is as fast as the ones before; its stop
    // starts the wait again.
    if (autoCaptureRunning) return;
    grabber.ReleaseSpare();
    encoders.ReleaseKept();
}

// Why a window mode saved nothing, for error.log and the tip.
static const char* TextOf(TargetProblem problem) {
    switch (problem) {
    case TargetProblem::minimised: return apptexts::windowMinimised;
    case TargetProblem::hidden: return apptexts::windowHidden;
    case TargetProblem::noSize: return apptexts::windowWithoutSize;
    default: return apptexts::captureFailed;
    }
}

void CaptureController::OnGrabbed(bool grabbed, UINT hotkeyModifiers) {
    if (!grabbed && grabber.targetProblem != TargetProblem::none) {
        LogError(TextOf(grabber.targetProblem), 0);
        return;
    }
    if (!grabbed || !grabber.Bitmap()) {
        LogError(apptexts::captureFailed, int(grabber.error));
    } else {
        OnCaptured(grabber.MemoryDC(), grabber.Bitmap(), hotkeyModifiers);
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
    if (showWhereSaveMenu || WantsWhereSaveMenu(hotkeyModifiers)) {
        ShowWhereSaveMenu();
        return true;
    }
    return SaveReserved(memoryDC, bitmap, ReserveUsualName(savePath, totalPictures, compressionType), true);
}

void CaptureController::ShowWhereSaveMenu() {
    choosingWhereToSave = true;
    tray.ShowMenu(mainWindow, IDM_POPUPS, POPUP_WHERE_SAVE);
    choosingWhereToSave = false;
}
