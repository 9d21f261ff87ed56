#include "driver/Driver.h"

#include <cstdio>

namespace gce2e {

namespace {

// Unix names of keys for xdotool.
std::string KeyName(UINT key) {
    char name[16];
    if (key >= VK_F1 && key <= VK_F24) {
        std::snprintf(name, sizeof name, "F%u", key - VK_F1 + 1);
        return name;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    switch (key) {
    case VK_CONTROL: return "ctrl";
    case VK_SHIFT: return "shift";
    case VK_MENU: return "alt";
    case VK_ESCAPE: return "Escape";
    case VK_RETURN: return "Return";
    case VK_DOWN: return "Down";
    case VK_UP: return "Up";
    case VK_SPACE: return "space";
    default: break;
    }
    std::snprintf(name, sizeof name, "0x%X", key);
    return name;
}

std::string Modifiers(const KeyCombination& combination) {
    std::string text;
    if (combination.modifiers & MOD_CONTROL) text += "ctrl+";
    if (combination.modifiers & MOD_ALT) text += "alt+";
    if (combination.modifiers & MOD_SHIFT) text += "shift+";
    return text;
}

// Keys go to the X window with the input focus. Without a window manager, the focus can
// be left on a window that is gone (a closed popup's, an ended program's), and Wine
// then sees no keys at all: the Wine desktop's window takes the focus first.
std::string ToDesktop(const std::string& keyCommands) {
    return "search --limit 1 --name 'Wine desktop' windowfocus --sync %1 " + keyCommands;
}

}  // namespace

bool Xdotool(const std::string& arguments) {
    // Wine gives no waitable handle for a Unix process: the shell leaves a mark in /tmp
    // when xdotool is done, and the mark's Windows name is found through drive Z:.
    static LONG sequence = 0;
    char mark[96];
    std::snprintf(mark, sizeof mark, "/tmp/gc-xdotool-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&sequence));
    std::string windowsMark = std::string("Z:") + mark;
    for (char& c : windowsMark)
        if (c == '/') c = '\\';
    std::string commandLine = "sh -c \"xdotool " + arguments + "; touch " + mark + "\"";
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA("Z:\\bin\\sh", writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        ADD_FAILURE() << "cannot start /bin/sh for xdotool " << arguments << " (error " << GetLastError() << ")";
        return false;
    }
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    DWORD start = GetTickCount();
    while (!gctest::FileExists(windowsMark)) {
        if (GetTickCount() - start > waitTimeout) {
            ADD_FAILURE() << "xdotool " << arguments << " did not finish";
            return false;
        }
        Sleep(10);
    }
    DeleteFileA(windowsMark.c_str());
    // Lets the desktop deliver the events before the next step looks at the result.
    Sleep(50);
    return true;
}

bool XPressCombination(const KeyCombination& combination) {
    return Xdotool(ToDesktop("key " + Modifiers(combination) + KeyName(combination.key)));
}

bool XPressKey(UINT key) {
    return Xdotool(ToDesktop("key " + KeyName(key)));
}

bool XHoldKey(UINT key, bool down) {
    return Xdotool(ToDesktop(std::string(down ? "keydown " : "keyup ") + KeyName(key)));
}

bool XMoveTo(POINT at) {
    if (!Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y))) return false;
    DWORD start = GetTickCount();
    for (;;) {
        POINT now = {};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y) return true;
        if (GetTickCount() - start > waitTimeout) {
            ADD_FAILURE() << "the pointer is at " << now.x << "," << now.y << ", not at " << at.x << "," << at.y;
            return false;
        }
        Sleep(10);
    }
}

bool XButton(int button, bool down) {
    return Xdotool(std::string(down ? "mousedown " : "mouseup ") + std::to_string(button));
}

bool XClickAt(POINT at, int button) {
    return XMoveTo(at) && Xdotool("click " + std::to_string(button));
}

}  // namespace gce2e
