#include "app/Startup.h"

#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/DialogPlacement.h"
#include "app/MainWindow.h"
#include "config/AutorunEntry.h"
#include "platform/SharedText.h"
#include "res/resource.h"

#include <cstdlib>
#include <string>

namespace {

int ReportStartFailure(const char* text) {
    MessageBoxA(nullptr, text, apptexts::productTitle, MB_ICONERROR);
    return 1;
}

// A start with /dir "folder" (as the Run value starts the program) works in that folder,
// made anew when it was removed; without /dir the current directory stays.
bool EnterStartFolder() {
    const std::string folder = autorun::StartFolderOf(GetCommandLineA());
    if (folder.empty()) return true;
    if (SetCurrentDirectoryA(folder.c_str())) return true;
    CreateDirectoryA(folder.c_str(), nullptr);
    return SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

int RunMessageLoop(MainWindow& mainWindow) {
    MSG message = {};
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        DispatchMessageA(&message);
        mainWindow.FinishExitIfRequested();
    }
    if (got == 0) return int(message.wParam);
    // -1: the loop cannot go on; the program ends as an exit does (settings written).
    if (IsWindow(mainWindow.Handle())) DestroyWindow(mainWindow.Handle());
    return 1;
}

}  // namespace

int RunGlintcatcher(HINSTANCE instance) {
    // Stays open until the process ends: its existence is the single-instance guard.
    CreateMutexA(nullptr, FALSE, apptexts::productTitle);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        MessageBoxA(nullptr, apptexts::alreadyRunning, apptexts::productTitle, MB_ICONERROR);
        return 0;
    }

    if (!EnterStartFolder()) {
        const std::string text = apptexts::startFolderUnavailable + autorun::StartFolderOf(GetCommandLineA());
        return ReportStartFailure(text.c_str());
    }

    std::srand(GetTickCount());

    // Everything the program holds, for as long as its messages are handled.
    CaptureController controller(instance);
    MainWindow mainWindow(controller);
    if (!mainWindow.Create()) return 0;
    if (!controller.HasSettingsPath()) return ReportStartFailure(apptexts::settingsPathTooLong);
    // An installer that ends the program for an upgrade starts the new one again in the
    // folder this run works in; it reads the folder under a name made of the process id.
    const std::string folderName = apptexts::startFolderName + std::to_string(GetCurrentProcessId());
    const SharedText startFolder(folderName.c_str(), controller.StartFolder().c_str());

    controller.Tray().Add(mainWindow.Handle(), apptexts::productTitle, IDI_TRAY_NORMAL);
    controller.LoadSettingsFromFile();
    if (controller.CurrentSettings().captureVideo) controller.StartVideoGuard();
    mainWindow.ListenForTaskbar();

    const DialogPlacement placement;
    const int result = RunMessageLoop(mainWindow);
    return result;
}
