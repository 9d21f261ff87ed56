#include "app/AboutBox.h"

#include "app/AppTexts.h"
#include "platform/Owned.h"
#include "res/resource.h"

#include <cstdlib>
#include <cstring>

namespace {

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

INT_PTR OnCommand(HWND dialog, WORD id) {
    if (id != IDOK && id != IDCANCEL) return FALSE;
    EndDialog(dialog, id);
    return TRUE;
}

}  // namespace

INT_PTR AboutBox::OnInitDialog(HWND dialog) {
    box = dialog;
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

// However the box ends: the next request opens a new one, and its font is free to go.
INT_PTR AboutBox::OnDestroy() {
    box = nullptr;
    titleFont.Reset();
    return FALSE;
}

INT_PTR CALLBACK AboutBox::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        return reinterpret_cast<AboutBox*>(lParam)->OnInitDialog(dialog);
    }
    AboutBox* self = reinterpret_cast<AboutBox*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    // The default handling turns the close box into IDCANCEL.
    case WM_CLOSE: return FALSE;
    case WM_DESTROY: return self->OnDestroy();
    default: return FALSE;
    }
}

void AboutBox::Show(HWND owner, const AboutFacts& shown) {
    if (box) {
        SetForegroundWindow(box);
        return;
    }
    facts = &shown;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), owner, DialogProc, reinterpret_cast<LPARAM>(this));
    facts = nullptr;
}
