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

void StoreFixedArea(void* context, const RECT& area) {
    static_cast<CaptureController*>(context)->SetFixedArea(area.left, area.top, area.right, area.bottom);
}

void ShowAreaMenu(void* context, HWND overlay) {
    static_cast<CaptureController*>(context)->tray.ShowMenu(overlay, IDM_POPUPS, POPUP_AREA);
}

INT_PTR RunOverlay(CaptureController* opener, bool forSettings) {
    selectionFromSettings = forSettings;
    selectionRect = RECT{};
    const AreaOverlayHost host = {screenDC, desktopWindow, opener, StoreFixedArea, ShowAreaMenu};
    return RunAreaOverlay(appInstance, IDD_AREA_OVERLAY, host);
}

}  // namespace

INT_PTR CaptureController::SelectAndCapture(UINT hotkeyModifiers) {
    if (AreaOverlayOpen()) return overlayNotOpened;
    const RECT kept = selectionRect;
    // Esc and "Отмена" cancel; a click without a drag selects nothing.
    const INT_PTR end = RunOverlay(this, false);
    if (end == overlayDone && HasArea(selectionRect)) {
        Sleep(kOverlayGoneDelay);
        const RECT& r = selectionRect;
        OnGrabbed(grabber.CaptureRect(r.left, r.top, r.right - r.left, r.bottom - r.top), hotkeyModifiers);
    }
    selectionRect = kept;
    return end;
}

RECT CaptureController::PickFixedArea() {
    if (AreaOverlayOpen()) return RECT{};
    RunOverlay(this, true);
    return selectionRect;
}

void CaptureController::ToggleWindowPicker(UINT hotkeyModifiers) {
    if (!picker.IsActive()) {
        if (!picker.Start()) LogError(apptexts::pickerNotStarted, -1);
        return;
    }
    HWND window = picker.Stop();
    if (!window || !IsWindow(window)) {
        LogError(apptexts::pickedWindowGone, 0);
        return;
    }
    OnGrabbed(grabber.CaptureWindow(window), hotkeyModifiers);
}

void CaptureController::StopWindowPicker() {
    picker.Stop();
}
