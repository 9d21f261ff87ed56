#include "app/AboutBox.h"

#include "app/AppTexts.h"
#include "app/Globals.h"
#include "platform/Owned.h"
#include "res/resource.h"

#include <cstdlib>
#include <cstring>

namespace {

HWND aboutBox = nullptr;
GdiObject<HFONT> titleFont;  // of the open box

// 2.0 to 4.9 degrees, to either side, in the tenths that escapement counts.
int RandomTilt() {
    int tilt = std::rand() % 30 + 20;
    return (GetTickCount() & 1) ? -tilt : tilt;
}

HFONT CreateTitleFont() {
    LOGFONTA face = {};
    std::strcpy(face.lfFaceName, "Tahoma");
    face.lfHeight = 19;
    face.lfWeight = FW_BOLD;
    face.lfEscapement = RandomTilt();
    face.lfQuality = CLEARTYPE_QUALITY;
    return CreateFontIndirectA(&face);
}

INT_PTR OnInitDialog(HWND dialog, const AboutFacts* facts) {
    aboutBox = dialog;
    if (facts) {
        SetDlgItemTextA(dialog, IDC_ABOUT_GUIDE, facts->guide.c_str());
        SetDlgItemTextA(dialog, IDC_ABOUT_SETTINGS, facts->settings.c_str());
        SetDlgItemTextA(dialog, IDC_ABOUT_ERROR_LOG, facts->errorLog.c_str());
    }
    titleFont.Reset(CreateTitleFont());
    SetDlgItemTextA(dialog, IDC_ABOUT_TITLE, apptexts::productTitle);
    SendDlgItemMessageA(dialog, IDC_ABOUT_TITLE, WM_SETFONT, WPARAM(titleFont.Get()), FALSE);
    // Asked for from the tray menu, it comes to the front, not behind the window the menu
    // gave the front back to.
    SetForegroundWindow(dialog);
    return TRUE;
}

INT_PTR OnCommand(HWND dialog, WORD id) {
    if (id != IDOK && id != IDCANCEL) return FALSE;
    EndDialog(dialog, id);
    return TRUE;
}

// However the box ends: the next request opens a new one, and its font is free to go.
INT_PTR OnDestroy() {
    aboutBox = nullptr;
    titleFont.Reset();
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, reinterpret_cast<const AboutFacts*>(lParam));
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    // The default handling turns the close box into IDCANCEL.
    case WM_CLOSE: return FALSE;
    case WM_DESTROY: return OnDestroy();
    default: return FALSE;
    }
}

void ShowAboutBox(HWND owner, const AboutFacts& facts) {
    if (aboutBox) {
        SetForegroundWindow(aboutBox);
        return;
    }
    DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDlgProc, reinterpret_cast<LPARAM>(&facts));
}
