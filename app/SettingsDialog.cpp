// The settings dialog and the controller's operations behind it: filling the controls
// from the options, reading them back and putting them into effect.
#include "app/SettingsDialog.h"

#include "app/AboutBox.h"
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "app/SettingsTable.h"
#include "config/ConfigTexts.h"
#include "platform/Owned.h"
#include "platform/OnDemandFunction.h"
#include "res/resource.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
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

bool CheckFields(HWND dialog) {
    if (!CheckHotkeys(dialog)) return false;
    BOOL number = FALSE;
    const UINT pause = GetDlgItemInt(dialog, IDC_AUTO_PAUSE, &number, FALSE);
    if (!number || pause < UINT(minAutoPause) || pause > UINT(maxAutoPause))
        return Refuse(dialog, IDC_AUTO_PAUSE, apptexts::autoPauseRefused);
    const std::string pathTemplate = TemplateOfField(dialog, controller->savePath.GetTemplate());
    if (pathTemplate.size() > maxTemplateLength) {
        char message[sizeof apptexts::templateTooLongTyped + 16];
        std::snprintf(message, sizeof message, apptexts::templateTooLongTyped, unsigned(pathTemplate.size()));
        return Refuse(dialog, IDC_PATH_TEMPLATE, message);
    }
    return true;
}

// ---------------------------------------------------------------------------------
// The dialog procedure

void EndSettingsDialog(HWND dialog, INT_PTR result) {
    EndDialog(dialog, result);
    settingsDlg = nullptr;
}

INT_PTR OnInitDialog(HWND dialog) {
    controller->SetDlgFromSettings(dialog);
    // Key combinations typed into the hotkey controls must reach them, not capture.
    controller->UnregisterAllHotkeys();
    settingsDlg = dialog;
    SetForegroundWindow(dialog);
    return TRUE;
}

void OnOk(HWND dialog) {
    if (!CheckFields(dialog)) return;
    controller->SetSettingsFromDlg(dialog);
    controller->SaveSettingsToFile();
    EndSettingsDialog(dialog, 1);
}

void OnCancel(HWND dialog) {
    controller->RegisterAllHotkeys();
    EndSettingsDialog(dialog, 0);
}

void OnBrowse(HWND dialog) {
    if (controller->BrowseSaveFolder(dialog))
        SetDlgItemTextA(dialog, IDC_PATH_TEMPLATE, controller->savePath.GetTemplate());
}

// A release on the overlay stores the rectangle as the fixed area; the
// fields then show it. A pick ended with Esc stored nothing and leaves what they show.
void OnPickArea(HWND dialog) {
    if (!controller->PickFixedArea()) return;
    const CaptureController& c = *controller;
    SetDlgItemInt(dialog, IDC_AREA_LEFT, UINT(c.areaLeft), TRUE);
    SetDlgItemInt(dialog, IDC_AREA_TOP, UINT(c.areaTop), TRUE);
    SetDlgItemInt(dialog, IDC_AREA_WIDTH, UINT(c.areaWidth), TRUE);
    SetDlgItemInt(dialog, IDC_AREA_HEIGHT, UINT(c.areaHeight), TRUE);
}

// Names never replace a picture, so the counter can start again at once.
void OnResetCounter(HWND dialog) {
    controller->totalPictures = 0;
    SetDlgItemInt(dialog, IDC_TOTAL_PICTURES, 0, FALSE);
}

// As the tray menu's "Выход": the dialog's changes are not applied.
void OnExit(HWND dialog) {
    EndSettingsDialog(dialog, 0);
    SendMessageA(mainWindow, WM_COMMAND, CMD_EXIT, 0);
}

void OnCommand(HWND dialog, WORD id) {
    switch (id) {
    case IDC_OK: OnOk(dialog); break;
    case IDC_CANCEL: OnCancel(dialog); break;
    case IDC_PICK_AREA: OnPickArea(dialog); break;
    case IDC_BROWSE: OnBrowse(dialog); break;
    case IDC_OPEN_FOLDER: controller->OpenOutputFolder(); break;
    case IDC_RESET_COUNTER: OnResetCounter(dialog); break;
    case CMD_DLG_ABOUT: ShowAboutBox(dialog, controller->FactsForAbout()); break;
    case CMD_DLG_GUIDE: controller->OpenGuide(); break;
    case CMD_DLG_EXIT: OnExit(dialog); break;
    default: break;  // IDOK and IDCANCEL (Enter, Esc) among them: no such controls
    }
}

}  // namespace

INT_PTR CALLBACK SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam)); return FALSE;
    case WM_CLOSE: OnCancel(dialog); return FALSE;
    default: return FALSE;
    }
}

void ShowSettingsDialog() {
    if (settingsDlg) {
        SetForegroundWindow(settingsDlg);
        return;
    }
    // comctl32 comes with the first dialog, not at the start: its load makes every common
    // control's class and the tooltips' three 256-pixel icons (some 1.7 MB under Wine).
    // The manifest still picks version 6.
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const Init init = OnDemandFunction<Init>("comctl32.dll", "InitCommonControlsEx");
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_HOTKEY_CLASS};
    if (init) init(&classes);
    // No owner: an owned window has no taskbar button under Wine, even as an app window,
    // and a dialog gone behind another window must be found again there and in Alt+Tab.
    DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, SettingsDlgProc, 0);
    // Also when the dialog ended without OK or Cancel (the program's exit).
    settingsDlg = nullptr;
}

// ---------------------------------------------------------------------------------
// Controller operations

void CaptureController::SetDlgFromSettings(HWND dialog) {
    for (int i = 0; i < hotkeyCount; ++i)
        SendDlgItemMessageA(dialog, HotkeyControl(i), HKM_SETHOTKEY, hotkeys[i].GetCode(), 0);
    for (const Setting& s : SettingsOf(*this)) {
        const int value = ValueOf(s);
        switch (s.control) {
        case SettingControl::signedField: SetDlgItemInt(dialog, s.id, UINT(value), TRUE); break;
        case SettingControl::unsignedField:
        case SettingControl::shownField: SetDlgItemInt(dialog, s.id, UINT(value), FALSE); break;
        case SettingControl::checkBox:
            CheckDlgButton(dialog, s.id, value ? BST_CHECKED : BST_UNCHECKED);
            if (s.opposite) CheckDlgButton(dialog, s.opposite, value ? BST_UNCHECKED : BST_CHECKED);
            break;
        case SettingControl::list: FillList(dialog, s.id, s.entries, size_t(s.entryCount), value); break;
        case SettingControl::templateField: SetDlgItemTextA(dialog, s.id, savePath.GetTemplate()); break;
        }
    }
    CheckDlgButton(dialog, IDC_AUTORUN, IsAutorunSet() ? BST_CHECKED : BST_UNCHECKED);
}

void CaptureController::SetSettingsFromDlg(HWND dialog) {
    for (int i = 0; i < hotkeyCount; ++i) {
        // A combination that another program holds stays assigned, as at start-up,
        // since it may be free later. (The dialog lets no combination through twice.)
        if (!hotkeys[i].Assign(WORD(SendDlgItemMessageA(dialog, HotkeyControl(i), HKM_GETHOTKEY, 0, 0)), i))
            LogHotkeyFailure(apptexts::settingsDialogLabel, i);
    }

    for (const Setting& s : SettingsOf(*this)) {
        switch (s.control) {
        case SettingControl::signedField: SetValue(s, int(GetDlgItemInt(dialog, s.id, nullptr, TRUE))); break;
        case SettingControl::unsignedField: SetValue(s, GetDlgItemInt(dialog, s.id, nullptr, FALSE)); break;
        case SettingControl::shownField: break;  // the counter moves with the pictures only
        case SettingControl::checkBox: SetValue(s, IsChecked(dialog, s.id)); break;
        case SettingControl::list: SetValue(s, SelectedPosition(dialog, s.id, ValueOf(s))); break;
        case SettingControl::templateField: {
            // Set again even when unchanged: the date tokens take the date of this
            // moment. The default shown unchanged stays the default.
            const std::string pathTemplate = TemplateOfField(dialog, savePath.GetTemplate());
            if (pathTemplate != savePath.GetTemplate()) templateFromUser = true;
            savePath.SetTemplate(pathTemplate.c_str());
            break;
        }
        }
    }
    grabber.withCursor = captureWithCursor != 0;

    if (IsChecked(dialog, IDC_AUTORUN)) WriteAutorun();
    else DeleteAutorun();
    if (captureVideo) StartVideoGuard();
    else SuspendVideoGuard();
}

namespace {

// "open" for a file or folder, in a normal window, with no message box of the shell's.
SHELLEXECUTEINFOA OpenRequest(const char* target, ULONG moreFlags) {
    SHELLEXECUTEINFOA request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_FLAG_NO_UI | moreFlags;
    request.lpVerb = apptexts::shellOpen;
    request.lpFile = target;
    request.nShow = SW_SHOWNORMAL;
    return request;
}

// How long a launcher has to fail before the guide counts as shown. A browser that
// stays open, or hands the page on and ends well, is success.
constexpr DWORD launcherVerdictTime = 5000;  // ms

// Waits for the launcher to end, keeping the program's windows answering meanwhile.
// True unless it ended with a failure.
bool LauncherSucceeded(HANDLE launcher) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= launcherVerdictTime) return true;
        const DWORD woken = MsgWaitForMultipleObjects(1, &launcher, FALSE, launcherVerdictTime - spent, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            DWORD code = 0;
            return GetExitCodeProcess(launcher, &code) && code == 0;
        }
        if (woken != WAIT_OBJECT_0 + 1) return true;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The program's end: the outer loop is to see it too.
            if (message.message == WM_QUIT) {
                PostQuitMessage(int(message.wParam));
                return true;
            }
            if (settingsDlg && IsDialogMessageA(settingsDlg, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

}  // namespace

void CaptureController::OpenInShell(const char* target) {
    SHELLEXECUTEINFOA request = OpenRequest(target, 0);
    if (!ShellExecuteExA(&request)) LogError(target, -1);
}

void CaptureController::OpenOutputFolder() {
    char folder[MAX_PATH];
    bool exists = savePath.NextFolder(folder, totalPictures);
    if (exists) {
        DWORD attributes = GetFileAttributesA(folder);
        exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    OpenInShell(exists ? folder : currentDirectory);
}

// The guide opens in the desktop's browser. Where there is none (the shell's launcher
// fails, or ends with a failure), the user is told where the file is.
void CaptureController::OpenGuide() {
    static bool opening = false;
    if (opening) return;
    const std::string guide = CompanionFile(apptexts::guideFileName);
    const std::string notShown = apptexts::guideNotShown + guide;
    SHELLEXECUTEINFOA request = OpenRequest(guide.c_str(), SEE_MASK_NOCLOSEPROCESS);
    if (!ShellExecuteExA(&request)) {
        LogError(notShown.c_str(), -1);
        return;
    }
    const KernelHandle launcher(request.hProcess);
    if (!launcher) return;
    opening = true;
    const bool shown = LauncherSucceeded(launcher.Get());
    opening = false;
    if (!shown) LogError(notShown.c_str(), 0);
}
