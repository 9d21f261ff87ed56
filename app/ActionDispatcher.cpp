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

void CaptureController::RunAction(unsigned int action) {
    if (choosingWhereToSave && action <= actionSelectArea) return;

    switch (action) {
    case actionActiveWindow:
        grabber.CaptureActiveWindow();
        OnCaptured(grabber.memoryDC, grabber.bitmap);
        break;
    case actionActiveChild:
        if (!grabber.CaptureMdiChild()) {
            LogError(apptexts::mdiChildNotFound, -1);
            break;
        }
        OnCaptured(grabber.memoryDC, grabber.bitmap);
        break;
    case actionClientArea:
        grabber.CaptureClientArea(checkMenu != 0);
        OnCaptured(grabber.memoryDC, grabber.bitmap);
        break;
    case actionDesktop:
        grabber.CaptureDesktop();
        OnCaptured(grabber.memoryDC, grabber.bitmap);
        break;
    case actionFixedArea:
        grabber.CaptureRect(areaLeft, areaTop, areaWidth, areaHeight);
        OnCaptured(grabber.memoryDC, grabber.bitmap);
        break;
    case actionStartAuto:
        // Setting the same id again replaces a running timer with the new period.
        SetTimer(mainWindow, autoCaptureTimerId, UINT(inAutoPause), nullptr);
        break;
    case actionStopAuto:
        KillTimer(mainWindow, autoCaptureTimerId);
        break;
    default:
        // Window picker (5) and area selection (6) are not part of this program yet;
        // any other number does nothing.
        break;
    }
}

bool CaptureController::OnCaptured(HDC memoryDC, HBITMAP bitmap) {
    if (showWhereSaveMenu || (GetKeyState(VK_CONTROL) & 0x8000)) {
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
