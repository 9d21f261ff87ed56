#include "app/InteractiveCapture.h"

#include "platform/Owned.h"
#include "res/resource.h"

namespace {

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

}  // namespace

void ClearTrayPopups() {
    HideShellTips();
    for (DWORD waited = 0; PopupMenuShown() && waited < kPopupWaitLimit; waited += kPollInterval) Sleep(kPollInterval);
    // Whatever lay under the menu and the tip paints itself again.
    RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Sleep(kTrayMenuGoneDelay);
}

namespace {

AreaMenuChoice ShowAreaMenu(void* context, HWND overlay) {
    switch (static_cast<MenuHost*>(context)->Choose(overlay, IDM_POPUPS, POPUP_AREA)) {
    case CMD_AREA_SAVE: return AreaMenuChoice::save;
    case CMD_AREA_CANCEL: return AreaMenuChoice::cancel;
    default: return AreaMenuChoice::none;
    }
}

}  // namespace

AreaOverlayResult RunOverlay(AreaOverlay& overlay, HINSTANCE instance, MenuHost& menus) {
    const AreaOverlayHost host = {&menus, ShowAreaMenu};
    return overlay.Run(instance, IDD_AREA_OVERLAY, host);
}

