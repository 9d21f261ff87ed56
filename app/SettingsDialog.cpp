// The settings dialog: it edits a copy of the options, and OK hands the copy to the
// controller; the fixed area's "+", the folder browser and the counter's reset act at
// once.
#include "app/SettingsDialog.h"

#include "app/AppTexts.h"
#include "app/SettingsTable.h"
#include "config/ConfigTexts.h"
#include "platform/OnDemandFunction.h"
#include "res/resource.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {

void FillList(HWND dialog, int id, const char* const* entries, size_t count, int selected) {
    for (size_t i = 0; i < count; ++i) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, LPARAM(entries[i]));
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(selected), 0);
}

// The list's position; a list without a selection (its stored value was no position)
// keeps that value rather than turning it into -1.
int SelectedPosition(HWND dialog, int id, int unchanged) {
    LRESULT position = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    return position == CB_ERR ? unchanged : int(position);
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The whole text of a field, however long.
std::string FieldText(HWND dialog, int id) {
    HWND field = GetDlgItem(dialog, id);
    std::string text(size_t(GetWindowTextLengthA(field)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(field, &text[0], int(text.size()))));
    return text;
}

// The template the field gives: unchanged when the user left it as the dialog showed
// it; otherwise with the final dot that separates the name from the format name that
// naming appends.
std::string TemplateOfField(HWND dialog, const char* current) {
    std::string text = FieldText(dialog, IDC_PATH_TEMPLATE);
    if (text == current) return text;
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

// A value the program cannot take: the user learns why, and the dialog stays open at
// the field.
bool Refuse(HWND dialog, int id, const std::string& message) {
    MessageBoxA(dialog, message.c_str(), apptexts::productTitle, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    return false;
}

int HotkeyControl(int slot) { return IDC_HOTKEY_FIRST + slot; }

// Two actions cannot share a combination: the user decides which one keeps it. Codes
// that register alike (the same key with or without the extended flag) are the same.
bool CheckHotkeys(HWND dialog) {
    WORD codes[hotkeyCount];
    for (int i = 0; i < hotkeyCount; ++i)
        codes[i] = ToRegistrationForm(WORD(SendDlgItemMessageA(dialog, HotkeyControl(i), HKM_GETHOTKEY, 0, 0)));
    for (int i = 1; i < hotkeyCount; ++i) {
        for (int lower = 0; lower < i; ++lower) {
            if (codes[i] == 0 || codes[i] != codes[lower]) continue;
            char message[sizeof apptexts::sameHotkeyTwice + 128];
            std::snprintf(message, sizeof message, apptexts::sameHotkeyTwice, configtexts::hotkeyKeys[lower],
                          configtexts::hotkeyKeys[i]);
            MessageBoxA(dialog, message, apptexts::productTitle, MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(dialog, HotkeyControl(i)));
            return false;
        }
    }
    return true;
}

}  // namespace

SettingsDialog::SettingsDialog(CaptureController& controller, AboutBox& about)
    : controller(controller), about(about), dialog(nullptr), mainWindow(nullptr) {}

bool SettingsDialog::CheckFields(HWND dialog) const {
    if (!CheckHotkeys(dialog)) return false;
    BOOL number = FALSE;
    const UINT pause = GetDlgItemInt(dialog, IDC_AUTO_PAUSE, &number, FALSE);
    if (!number || pause < UINT(minAutoPause) || pause > UINT(maxAutoPause))
        return Refuse(dialog, IDC_AUTO_PAUSE, apptexts::autoPauseRefused);
    const UINT delay = GetDlgItemInt(dialog, IDC_CAPTURE_DELAY, &number, FALSE);
    if (!number || delay > UINT(maxCaptureDelay)) return Refuse(dialog, IDC_CAPTURE_DELAY, apptexts::captureDelayRefused);
    const std::string pathTemplate = TemplateOfField(dialog, edited.pathTemplate.c_str());
    if (pathTemplate.size() > maxTemplateLength) {
        char message[sizeof apptexts::templateTooLongTyped + 16];
        std::snprintf(message, sizeof message, apptexts::templateTooLongTyped, unsigned(pathTemplate.size()));
        return Refuse(dialog, IDC_PATH_TEMPLATE, message);
    }
    return true;
}

void SettingsDialog::SetDlgFromSettings(HWND dialog) {
    for (int i = 0; i < hotkeyCount; ++i)
        SendDlgItemMessageA(dialog, HotkeyControl(i), HKM_SETHOTKEY, controller.Hotkeys()[i].GetCode(), 0);
    for (const Setting& s : settingRows) {
        if (s.control == SettingControl::templateField) {
            SetDlgItemTextA(dialog, s.id, edited.pathTemplate.c_str());
            continue;
        }
        const int value = edited.*s.member;
        switch (s.control) {
        case SettingControl::signedField: SetDlgItemInt(dialog, s.id, UINT(value), TRUE); break;
        case SettingControl::unsignedField:
        case SettingControl::shownField: SetDlgItemInt(dialog, s.id, UINT(value), FALSE); break;
        case SettingControl::checkBox:
            CheckDlgButton(dialog, s.id, value ? BST_CHECKED : BST_UNCHECKED);
            if (s.opposite) CheckDlgButton(dialog, s.opposite, value ? BST_UNCHECKED : BST_CHECKED);
            break;
        case SettingControl::list: FillList(dialog, s.id, s.entries, size_t(s.entryCount), value); break;
        case SettingControl::templateField: break;
        }
    }
    CheckDlgButton(dialog, IDC_AUTORUN, controller.IsAutorunSet() ? BST_CHECKED : BST_UNCHECKED);
}

void SettingsDialog::SetSettingsFromDlg(HWND dialog) {
    for (const Setting& s : settingRows) {
        if (s.control == SettingControl::templateField) {
            // The default shown unchanged stays the default.
            const std::string pathTemplate = TemplateOfField(dialog, edited.pathTemplate.c_str());
            if (pathTemplate != edited.pathTemplate) edited.templateFromUser = true;
            edited.pathTemplate = pathTemplate;
            continue;
        }
        int& value = edited.*s.member;
        switch (s.control) {
        case SettingControl::signedField:
            value = s.rule->fromDialog(int(GetDlgItemInt(dialog, s.id, nullptr, TRUE)));
            break;
        case SettingControl::unsignedField: value = s.rule->fromDialog(GetDlgItemInt(dialog, s.id, nullptr, FALSE)); break;
        case SettingControl::shownField: break;  // the counter moves with the pictures only
        case SettingControl::checkBox: value = s.rule->fromDialog(IsChecked(dialog, s.id)); break;
        case SettingControl::list: value = s.rule->fromDialog(SelectedPosition(dialog, s.id, value)); break;
        case SettingControl::templateField: break;
        }
    }
}

void SettingsDialog::End(HWND dialog, INT_PTR result) {
    EndDialog(dialog, result);
    Forget();
}

void SettingsDialog::Forget() {
    dialog = nullptr;
    controller.SetOpenDialog(nullptr);
}

INT_PTR SettingsDialog::OnInitDialog(HWND opened) {
    edited = controller.CurrentSettings();
    for (int i = 0; i < hotkeyCount; ++i) hotkeyFields[i].Attach(GetDlgItem(opened, HotkeyControl(i)));
    SetDlgFromSettings(opened);
    // Key combinations typed into the hotkey controls must reach them, not capture.
    controller.UnregisterAllHotkeys();
    dialog = opened;
    controller.SetOpenDialog(opened);
    SetForegroundWindow(opened);
    return TRUE;
}

void SettingsDialog::OnOk(HWND dialog) {
    if (!CheckFields(dialog)) return;
    HotkeyCodes codes = {};
    for (int i = 0; i < hotkeyCount; ++i)
        codes[size_t(i)] = WORD(SendDlgItemMessageA(dialog, HotkeyControl(i), HKM_GETHOTKEY, 0, 0));
    SetSettingsFromDlg(dialog);
    controller.ApplySettings(edited, codes, IsChecked(dialog, IDC_AUTORUN));
    End(dialog, 1);
}

void SettingsDialog::OnCancel(HWND dialog) {
    controller.RegisterAllHotkeys();
    End(dialog, 0);
}

void SettingsDialog::OnBrowse(HWND dialog) {
    if (!controller.BrowseSaveFolder(dialog)) return;
    edited.pathTemplate = controller.CurrentSettings().pathTemplate;
    edited.templateFromUser = true;
    SetDlgItemTextA(dialog, IDC_PATH_TEMPLATE, edited.pathTemplate.c_str());
}

// A release on the overlay stores the rectangle as the fixed area; the fields then show
// it. A pick ended with Esc stored nothing and leaves what they show.
void SettingsDialog::OnPickArea(HWND dialog) {
    if (!controller.PickFixedArea()) return;
    const Settings& picked = controller.CurrentSettings();
    edited.areaLeft = picked.areaLeft;
    edited.areaTop = picked.areaTop;
    edited.areaWidth = picked.areaWidth;
    edited.areaHeight = picked.areaHeight;
    SetDlgItemInt(dialog, IDC_AREA_LEFT, UINT(edited.areaLeft), TRUE);
    SetDlgItemInt(dialog, IDC_AREA_TOP, UINT(edited.areaTop), TRUE);
    SetDlgItemInt(dialog, IDC_AREA_WIDTH, UINT(edited.areaWidth), TRUE);
    SetDlgItemInt(dialog, IDC_AREA_HEIGHT, UINT(edited.areaHeight), TRUE);
}

void SettingsDialog::OnResetCounter(HWND dialog) {
    controller.ResetCounter();
    edited.totalPictures = 0;
    SetDlgItemInt(dialog, IDC_TOTAL_PICTURES, 0, FALSE);
}

// As the tray menu's "Выход": the dialog's changes are not applied.
void SettingsDialog::OnExit(HWND dialog) {
    End(dialog, 0);
    SendMessageA(mainWindow, WM_COMMAND, CMD_EXIT, 0);
}

void SettingsDialog::OnCommand(HWND dialog, WORD id) {
    switch (id) {
    case IDC_OK: OnOk(dialog); break;
    case IDC_CANCEL: OnCancel(dialog); break;
    case IDC_PICK_AREA: OnPickArea(dialog); break;
    case IDC_BROWSE: OnBrowse(dialog); break;
    case IDC_OPEN_FOLDER: controller.OpenOutputFolder(); break;
    case IDC_RESET_COUNTER: OnResetCounter(dialog); break;
    case CMD_DLG_ABOUT: about.Show(dialog, controller.FactsForAbout()); break;
    case CMD_DLG_GUIDE: controller.OpenGuide(); break;
    case CMD_DLG_EXIT: OnExit(dialog); break;
    default: break;  // IDOK and IDCANCEL (Enter, Esc) among them: no such controls
    }
}

INT_PTR CALLBACK SettingsDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        return reinterpret_cast<SettingsDialog*>(lParam)->OnInitDialog(dialog);
    }
    SettingsDialog* self = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
    case WM_COMMAND: self->OnCommand(dialog, LOWORD(wParam)); return FALSE;
    case WM_CLOSE: self->OnCancel(dialog); return FALSE;
    default: return FALSE;
    }
}

void SettingsDialog::Show(HWND owner) {
    if (dialog) {
        SetForegroundWindow(dialog);
        return;
    }
    mainWindow = owner;
    // comctl32 comes with the first dialog, not at the start: its load makes every common
    // control's class and the tooltips' three 256-pixel icons (some 1.7 MB under Wine).
    // The manifest still picks version 6. Asked for at every opening: after the first, the
    // DLL is there and the look-up costs next to nothing.
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const Init init = OnDemandFunction<Init>("comctl32.dll", "InitCommonControlsEx");
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_STANDARD_CLASSES};
    if (init) init(&classes);
    // No owner: an owned window has no taskbar button under Wine, even as an app window,
    // and a dialog gone behind another window must be found again there and in Alt+Tab.
    DialogBoxParamA(controller.Instance(), MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, DialogProc,
                    reinterpret_cast<LPARAM>(this));
    // Also when the dialog ended without OK or Cancel (the program's exit).
    Forget();
}
