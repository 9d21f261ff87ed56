#include "app/HotkeyField.h"

#include "config/HotkeySlot.h"
#include "config/KeyNames.h"
#include "platform/Owned.h"

#include <commctrl.h>

namespace {

// The modifiers down as of the message being handled.
BYTE HeldModifiers() {
    BYTE held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) held |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0) held |= HOTKEYF_ALT;
    return held;
}

// A pressed key as settings.ini will hold it: the extended flag for the six navigation
// keys only, whichever of a key's twins was pressed.
WORD Pressed(BYTE key) {
    return ToControlForm(ToRegistrationForm(MAKEWORD(key, HeldModifiers())));
}

// Whether the text fits between the field's margins in its font.
bool Fits(HWND field, const std::string& text) {
    RECT client;
    GetClientRect(field, &client);
    const DWORD margins = DWORD(SendMessageA(field, EM_GETMARGINS, 0, 0));
    const WindowDC dc = TakeDC(field);
    const HGDIOBJ old = SelectObject(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageA(field, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc.Get(), text.c_str(), int(text.size()), &size);
    SelectObject(dc.Get(), old);
    // The caret's pixel after the text too.
    return size.cx + 1 <= client.right - LOWORD(margins) - HIWORD(margins);
}

}  // namespace

void HotkeyField::Attach(HWND edit) {
    field = edit;
    code = 0;
    composing = printDown = false;
    shown.clear();
    SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotkeyField::FieldProc)));
    Show();
}

LRESULT CALLBACK HotkeyField::FieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HotkeyField* self = reinterpret_cast<HotkeyField*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

void HotkeyField::Take(WORD controlCode) {
    code = controlCode;
    composing = false;
    Show();
}

void HotkeyField::Show() {
    const BYTE held = HeldModifiers();
    if (!held) composing = false;
    const WORD combination = composing ? MAKEWORD(0, held) : code;
    std::string text = HotkeyText(combination);
    bool fits = Fits(field, text);
    if (!fits) {
        text = HotkeyText(combination, true);
        fits = Fits(field, text);
    }
    if (text == shown) return;
    shown = text;
    SetWindowTextA(field, text.c_str());
    // The caret after the text, as typing leaves it; a text too wide for the field shows
    // its beginning, as the modifiers come first.
    const WPARAM caret = fits ? WPARAM(text.size()) : 0;
    CallWindowProcA(original, field, EM_SETSEL, caret, LPARAM(caret));
}

void HotkeyField::OnKeyDown(BYTE key) {
    switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
        composing = true;
        Show();
        return;
    case 0: case VK_PROCESSKEY: case VK_PACKET: case 0xFF:
        return;  // an input method's or a character's stand-in, no key
    case VK_BACK: case VK_DELETE: case VK_SPACE:
        // Alone they clear the field; with a modifier they are a combination like any.
        if (!HeldModifiers()) {
            Take(0);
            return;
        }
        break;
    default:
        break;
    }
    if (key == VK_SNAPSHOT) printDown = true;
    Take(Pressed(key));
}

// Windows may send Print Screen as a key-up alone, its key-down taken for the
// system's own picture.
void HotkeyField::OnKeyUp(BYTE key) {
    if (key == VK_SNAPSHOT) {
        if (!printDown) Take(Pressed(key));
        printDown = false;
        return;
    }
    Show();  // a modifier released
}

LRESULT HotkeyField::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case HKM_SETHOTKEY: Take(WORD(wParam)); return 0;
    case HKM_GETHOTKEY: return code;
    case HKM_SETRULES: return 0;
    // Tab, Enter and Esc stay the dialog's.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    // The system keys too: Alt alone opens no menu, F10 and Alt+F4 are combinations.
    case WM_KEYDOWN: case WM_SYSKEYDOWN: OnKeyDown(BYTE(wParam)); return 0;
    case WM_KEYUP: case WM_SYSKEYUP: OnKeyUp(BYTE(wParam)); return 0;
    // The keys are the field's content; no character, input method, paste or edit menu
    // changes it.
    case WM_CHAR: case WM_SYSCHAR: case WM_DEADCHAR: case WM_SYSDEADCHAR: case WM_IME_CHAR:
    case WM_PASTE: case WM_CUT: case WM_CLEAR: case WM_UNDO: case EM_UNDO: case WM_CONTEXTMENU:
    case WM_IME_STARTCOMPOSITION: case WM_IME_COMPOSITION: case WM_IME_ENDCOMPOSITION:
        return 0;
    // A click gives the focus and selects no part of the text.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetFocus(field); return 0;
    case WM_SETFOCUS: {
        const LRESULT result = CallWindowProcA(original, field, message, wParam, lParam);
        printDown = false;
        composing = false;
        shown.clear();
        Show();
        return result;
    }
    case WM_KILLFOCUS:
        composing = false;
        Show();
        break;
    case WM_NCDESTROY: {
        const WNDPROC proc = original;
        SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        SetWindowLongPtrA(field, GWLP_USERDATA, 0);
        const LRESULT result = CallWindowProcA(proc, field, message, wParam, lParam);
        field = nullptr;
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(original, field, message, wParam, lParam);
}
