#include "app/ShellLauncher.h"

#include "app/AppTexts.h"
#include "platform/Owned.h"
#include "platform/PathParts.h"

#include <shellapi.h>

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

}  // namespace

ShellLauncher::ShellLauncher(ErrorReport& report, const std::string& startFolder, const HWND& openDialog)
    : report(report), startFolder(startFolder), openDialog(openDialog), opening(false) {}

bool ShellLauncher::LauncherSucceeded(HANDLE launcher) const {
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
            if (openDialog && IsDialogMessageA(openDialog, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

void ShellLauncher::OpenInShell(const char* target) {
    SHELLEXECUTEINFOA request = OpenRequest(target, 0);
    if (!ShellExecuteExA(&request)) report.LogError(target, -1);
}

// explorer.exe itself, not a command interpreter, reads the line: the path is one quoted
// argument, and since no Windows name can hold a quote, nothing in it can end the quotes
// early and add to the command. A path with a quote is no file the program saved.
void ShellLauncher::ShowInFolder(const std::string& file) {
    if (file.empty() || file.find('"') != std::string::npos) return;
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        report.LogError(file.c_str(), -1);
        return;
    }
    const std::string explorer = std::string(windows) + apptexts::explorerName;
    const std::string arguments = std::string(apptexts::explorerSelect) + "\"" + file + "\"";
    SHELLEXECUTEINFOA request = OpenRequest(explorer.c_str(), 0);
    request.lpParameters = arguments.c_str();
    if (!ShellExecuteExA(&request)) report.LogError(file.c_str(), -1);
}

void ShellLauncher::OpenOutputFolder(const SavePath& path, int counter) {
    char folder[MAX_PATH];
    bool exists = path.NextFolder(folder, counter);
    if (exists) {
        DWORD attributes = GetFileAttributesA(folder);
        exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    OpenInShell(exists ? folder : startFolder.c_str());
}

// The guide opens in the desktop's browser. Where there is none (the shell's launcher
// fails, or ends with a failure), the user is told where the file is.
void ShellLauncher::OpenGuide() {
    if (opening) return;
    const std::string guide = CompanionFile(apptexts::guideFileName);
    const std::string notShown = apptexts::guideNotShown + guide;
    SHELLEXECUTEINFOA request = OpenRequest(guide.c_str(), SEE_MASK_NOCLOSEPROCESS);
    if (!ShellExecuteExA(&request)) {
        report.LogError(notShown.c_str(), -1);
        return;
    }
    const KernelHandle launcher(request.hProcess);
    if (!launcher) return;
    opening = true;
    const bool shown = LauncherSucceeded(launcher.Get());
    opening = false;
    if (!shown) report.LogError(notShown.c_str(), 0);
}

std::string ShellLauncher::CompanionFile(const char* name) const {
    const std::string inStartFolder = startFolder + name;
    if (GetFileAttributesA(inStartFolder.c_str()) != INVALID_FILE_ATTRIBUTES) return inStartFolder;
    char programPath[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, programPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || FolderLengthOf(programPath) == 0) return inStartFolder;
    const std::string besideProgram = FolderOf(programPath) + name;
    return GetFileAttributesA(besideProgram.c_str()) != INVALID_FILE_ATTRIBUTES ? besideProgram : inStartFolder;
}
