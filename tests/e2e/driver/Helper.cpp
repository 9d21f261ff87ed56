#include "driver/Driver.h"

#include "windows_helper/WindowsHelper.h"

namespace gce2e {

namespace {

std::string HelperExe() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    return path.substr(0, path.find_last_of("\\/") + 1) + "gc_windows_helper.exe";
}

// Idle in its message loop with nothing left to paint.
bool Settled(const AppProcess& process) {
    return WaitForInputIdle(process.Handle(), waitTimeout) == 0;
}

}  // namespace

bool WindowsHelper::Start(const std::string& folder) {
    if (!process.Launch(HelperExe(), folder)) {
        const DWORD error = GetLastError();
        ADD_FAILURE() << "cannot start " << HelperExe() << " (error " << error << ": " << gctest::SystemMessage(error)
                      << ")";
        return false;
    }
    // The MDI child comes last, after its frame is shown.
    WaitFor("the helper's windows", waitTimeout, [&] {
        pattern = WaitForProcessWindow(process.Id(), helperPatternClass, true, 0);
        buttonHost = WaitForProcessWindow(process.Id(), helperButtonHostClass, true, 0);
        frame = WaitForProcessWindow(process.Id(), helperFrameClass, true, 0);
        menuHost = WaitForProcessWindow(process.Id(), helperMenuHostClass, true, 0);
        button = buttonHost ? FindWindowExA(buttonHost, nullptr, "Button", nullptr) : nullptr;
        HWND client = frame ? FindWindowExA(frame, nullptr, "MDIClient", nullptr) : nullptr;
        child = client && pattern && button && menuHost ? FindWindowExA(client, nullptr, helperChildClass, nullptr)
                                                        : nullptr;
        return child != nullptr;
    });
    groupHost = WaitForProcessWindow(process.Id(), helperGroupHostClass, true, 0);
    groupBox = groupHost ? FindWindowExA(groupHost, nullptr, "Button", "Группа") : nullptr;
    groupButton = groupHost ? FindWindowExA(groupHost, nullptr, "Button", "Внутри") : nullptr;
    if (!groupBox || !groupButton) {
        ADD_FAILURE() << "the helper's group box window did not appear";
        return false;
    }
    if (!child) {
        ADD_FAILURE() << "the helper's windows did not all appear";
        return false;
    }
    if (!Settled(process) || !Answers(pattern)) {
        ADD_FAILURE() << "the helper did not settle";
        return false;
    }
    gctest::PumpMessagesFor(200);
    return true;
}

bool WindowsHelper::Repaint() {
    // Handled and painted (RDW_UPDATENOW) before the sent message returns.
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(pattern, helperRepaint, 0, 0, SMTO_ABORTIFHUNG, waitTimeout, &result) != 0;
}

bool WindowsHelper::Hang(DWORD milliseconds) {
    // The sent request times out exactly when the helper has started to sleep on it.
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(pattern, helperHang, milliseconds, 0, SMTO_NORMAL, 300, &result) == 0;
}

namespace {

bool SendBackdrop(HWND any, WPARAM colour, LPARAM kind) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(any, helperBackdrop, colour, kind, SMTO_ABORTIFHUNG, waitTimeout, &result) != 0;
}

}  // namespace

bool WindowsHelper::ShowBackdrop(COLORREF colour) {
    return SendBackdrop(pattern, colour, helperBackdropSolid);
}

bool WindowsHelper::ShowBusyBackdrop() {
    return SendBackdrop(pattern, 0, helperBackdropBusy);
}

bool WindowsHelper::HideBackdrop() {
    return SendBackdrop(pattern, 0, 0);
}

RECT WindowRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

POINT Inside(const RECT& r, int dx, int dy) {
    return POINT{r.left + dx, r.top + dy};
}

gctest::Pixels ScreenPixels(const RECT& r) {
    return gctest::ScreenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

gctest::Pixels Crop(const gctest::Pixels& screen, const RECT& r) {
    gctest::Pixels part;
    part.width = r.right - r.left;
    part.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) part.data.push_back(screen.At(x, y));
    return part;
}

}  // namespace gce2e
