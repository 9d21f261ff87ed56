// The program's dialogs and their controls, driven and read from outside its process.
#include "driver/Driver.h"

#include <commctrl.h>

namespace gce2e {

namespace {

LRESULT SendTo(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), message, wParam, lParam, SMTO_ABORTIFHUNG, waitTimeout, &result);
    return LRESULT(result);
}

}  // namespace

std::vector<HWND> DialogsOf(DWORD processId, const std::string& caption) {
    std::vector<HWND> found;
    for (HWND dialog : ProcessWindows(processId, "#32770", true))
        if (TextOf(dialog) == caption) found.push_back(dialog);
    return found;
}

HWND WaitForDialog(DWORD processId, const std::string& caption, DWORD timeout) {
    HWND found = nullptr;
    WaitFor("the dialog \"" + caption + "\"", timeout, [&] {
        std::vector<HWND> dialogs = DialogsOf(processId, caption);
        if (!dialogs.empty()) found = dialogs.front();
        return found != nullptr;
    });
    return found;
}

bool WaitUntilGone(HWND window, DWORD timeout) {
    return WaitFor("the window to go", timeout, [&] { return !IsWindow(window); });
}

bool WaitForForeground(HWND window, DWORD timeout) {
    return WaitFor("the window to be the foreground", timeout, [&] { return GetForegroundWindow() == window; });
}

void SetFieldText(HWND dialog, int id, const std::string& text) {
    SendTo(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string FieldText(HWND dialog, int id) {
    return TextOf(GetDlgItem(dialog, id));
}

void SetHotkeyField(HWND dialog, int id, WORD controlCode) {
    SendTo(dialog, id, HKM_SETHOTKEY, controlCode, 0);
}

WORD HotkeyField(HWND dialog, int id) {
    return WORD(SendTo(dialog, id, HKM_GETHOTKEY, 0, 0));
}

void SelectListEntry(HWND dialog, int id, int position) {
    SendTo(dialog, id, CB_SETCURSEL, WPARAM(position), 0);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, id)),
                        SMTO_ABORTIFHUNG, waitTimeout, &result);
}

int SelectedListEntry(HWND dialog, int id) {
    return int(SendTo(dialog, id, CB_GETCURSEL, 0, 0));
}

std::string ListEntryText(HWND dialog, int id, int position) {
    // CB_GETLBTEXT carries a pointer that is not marshalled between processes; the list
    // shows the selected entry as its window text instead.
    int before = SelectedListEntry(dialog, id);
    SendTo(dialog, id, CB_SETCURSEL, WPARAM(position), 0);
    std::string text = TextOf(GetDlgItem(dialog, id));
    SendTo(dialog, id, CB_SETCURSEL, WPARAM(before), 0);
    return text;
}

bool IsChecked(HWND dialog, int id) {
    return SendTo(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Click(HWND dialog, int id) {
    SendTo(dialog, id, BM_CLICK, 0, 0);
}

void ChooseMenuCommand(HWND dialog, int command) {
    // As a chosen menu item: posted, so that a modal loop it starts runs on its own.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool ClickInto(HWND dialog, int id) {
    RECT rect;
    HWND control = GetDlgItem(dialog, id);
    if (!control || !GetWindowRect(control, &rect)) return false;
    auto focused = [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &info) && info.hwndFocus == control;
    };
    // A click that only brought the dialog forward is given again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, false);
        if (WaitFor("the control to have the focus", waitTimeout / 3, focused)) return true;
    }
    return false;
}

std::string IniValue(const std::string& file, const std::string& key) {
    char value[1024] = {};
    GetPrivateProfileStringA("SETTINGS", key.c_str(), "", value, sizeof value, file.c_str());
    return value;
}

}  // namespace gce2e
