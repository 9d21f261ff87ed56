// CaptureAction numbers become work here; every finished capture goes through
// OnCaptured.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "res/resource.h"

unsigned int ActionOfAutoEntry(int entry) {
    static const unsigned int listActions[] = {actionActiveWindow, actionDesktop, actionClientArea, actionFixedArea};
    if (entry >= 0 && entry < 4) return listActions[entry];
    return unsigned(entry);
}

void CaptureController::RunAction(unsigned int action, UINT hotkeyModifiers) {
    if (choosingWhereToSave && action <= actionSelectArea) return;

    switch (action) {
    case actionActiveWindow:
        grabber.CaptureActiveWindow();
        OnCaptured(grabber.memoryDC, grabber.bitmap, hotkeyModifiers);
        break;
    case actionActiveChild:
        if (!grabber.CaptureMdiChild()) {
            LogError(apptexts::mdiChildNotFound, -1);
            break;
        }
        OnCaptured(grabber.memoryDC, grabber.bitmap, hotkeyModifiers);
        break;
    case actionClientArea:
        grabber.CaptureClientArea(checkMenu != 0);
        OnCaptured(grabber.memoryDC, grabber.bitmap, hotkeyModifiers);
        break;
    case actionDesktop:
        grabber.CaptureDesktop();
        OnCaptured(grabber.memoryDC, grabber.bitmap, hotkeyModifiers);
        break;
    case actionFixedArea:
        // An empty or inverted area would give a picture of nothing.
        if (areaWidth <= 0 || areaHeight <= 0) {
            LogError(apptexts::areaNotSet, 0);
            break;
        }
        grabber.CaptureRect(areaLeft, areaTop, areaWidth, areaHeight);
        OnCaptured(grabber.memoryDC, grabber.bitmap, hotkeyModifiers);
        break;
    case actionWindowPicker:
        ToggleWindowPicker(hotkeyModifiers);
        break;
    case actionSelectArea:
        SelectAndCapture(hotkeyModifiers);
        break;
    case actionStartAuto:
        // Setting the same id again replaces a running timer with the new period.
        SetTimer(mainWindow, autoCaptureTimerId, UINT(inAutoPause), nullptr);
        break;
    case actionStopAuto:
        KillTimer(mainWindow, autoCaptureTimerId);
        break;
    default:
        break;
    }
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
    return SaveReserved(memoryDC, bitmap, ReserveUsualName(savePath));
}

void CaptureController::ShowWhereSaveMenu() {
    choosingWhereToSave = true;
    tray.ShowMenu(mainWindow, IDM_POPUPS, POPUP_WHERE_SAVE);
    choosingWhereToSave = false;
}
