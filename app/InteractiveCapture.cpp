// Captures the user steers: a rectangle dragged out on the area-selection overlay
// (action 6, and the settings dialog's fixed area), and the window picker (action 5).
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "capture/AreaSelection.h"
#include "res/resource.h"

namespace {

// The overlay has gone from the screen by then, and the windows below have repainted.
const DWORD kOverlayGoneDelay = 350;  // ms

// After the tray menu: the windows below it have repainted by then.
const DWORD kTrayMenuGoneDelay = 300;  // ms
const DWORD kPollInterval = 20;        // ms
const DWORD kPopupWaitLimit = 2000;    // ms

BOOL CALLBACK FindOwnPopupMenu(HWND window, LPARAM found) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[16] = {};
    if (owner == GetCurrentProcessId() && IsWindowVisible(window) && GetClassNameA(window, className, sizeof className) &&
        lstrcmpA(className, "#32768") == 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

bool PopupMenuShown() {
    bool found = false;
    EnumWindows(FindOwnPopupMenu, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A request from the tray menu (or a click on the icon) arrives while the menu's pixels
// and the icon's tip may still stand on the screen: the overlay's frozen picture must
// show what is under them, as the capture taken from the live screen will.
void ClearTrayPopups() {
    HideShellTips();
    for (DWORD waited = 0; PopupMenuShown() && waited < kPopupWaitLimit; waited += kPollInterval) Sleep(kPollInterval);
    // Whatever lay under the menu and the tip paints itself again.
    RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Sleep(kTrayMenuGoneDelay);
}

AreaMenuChoice ShowAreaMenu(void* context, HWND overlay) {
    switch (static_cast<CaptureController*>(context)->tray.menus.Choose(overlay, IDM_POPUPS, POPUP_AREA)) {
    case CMD_AREA_SAVE: return AreaMenuChoice::save;
    case CMD_AREA_CANCEL: return AreaMenuChoice::cancel;
    default: return AreaMenuChoice::none;
    }
}

AreaOverlayResult RunOverlay(CaptureController* opener) {
    const AreaOverlayHost host = {screenDC, opener, ShowAreaMenu};
    return RunAreaOverlay(appInstance, IDD_AREA_OVERLAY, host);
}

}  // namespace

INT_PTR CaptureController::SelectAndCapture(UINT hotkeyModifiers, bool afterTrayMenu) {
    if (AreaOverlayOpen()) return overlayNotOpened;
    if (afterTrayMenu) ClearTrayPopups();
    // Esc and "Отмена" cancel; a click without a drag selects nothing.
    const AreaOverlayResult selection = RunOverlay(this);
    if (selection.end == overlayDone && HasArea(selection.band)) {
        Sleep(kOverlayGoneDelay);
        const RECT& r = selection.band;
        OnGrabbed(grabber.CaptureRect(r.left, r.top, r.right - r.left, r.bottom - r.top), hotkeyModifiers);
    }
    return selection.end;
}

bool CaptureController::PickFixedArea() {
    if (AreaOverlayOpen()) return false;
    const AreaOverlayResult selection = RunOverlay(this);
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
        RegisterHotKey(mainWindow, pickerCancelHotkeyId, 0, VK_ESCAPE);
        return;
    }
    HWND window = StopWindowPicker();
    if (!window || !IsWindow(window)) {
        LogError(apptexts::pickedWindowGone, 0);
        return;
    }
    OnGrabbed(grabber.CaptureWindow(window), hotkeyModifiers);
}

HWND CaptureController::StopWindowPicker() {
    UnregisterHotKey(mainWindow, pickerCancelHotkeyId);
    return picker.Stop();
}
