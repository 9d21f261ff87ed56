// What the shell opens for the program: a folder in its window, the user's guide in the
// desktop's browser; and where the files that come with the program are.
#pragma once
#include <windows.h>

#include <string>

#include "app/ErrorReport.h"
#include "output/SavePath.h"

class ShellLauncher {
public:
    // startFolder: the current directory at the start. openDialog: the program's modeless
    // use of a dialog while the launcher is waited for (the settings dialog, or null);
    // read at each message.
    ShellLauncher(ErrorReport& report, const std::string& startFolder, const HWND& openDialog);
    ShellLauncher(const ShellLauncher&) = delete;
    ShellLauncher& operator=(const ShellLauncher&) = delete;

    // Hands a file or folder to the shell; a failure is logged with the target.
    void OpenInShell(const char* target);
    // The file's folder in the shell's window, with the file selected; a failure is logged
    // with the file's path.
    void ShowInFolder(const std::string& file);
    // The folder the next picture would go to, or the start-up folder while that folder
    // does not exist, in the shell's window.
    void OpenOutputFolder(const SavePath& path, int counter);
    // help\readme.html of the start-up folder or the program's, in the shell's viewer.
    // The program's windows keep answering while the launcher is waited for; a request
    // meanwhile is ignored.
    void OpenGuide();
    // A file that comes with the program (help\readme.html, cap.dat): in the start-up
    // folder, or else beside the program, as an installed one keeps them; the start-up
    // folder's path when neither has it.
    std::string CompanionFile(const char* name) const;

private:
    // Waits for the launcher to end, keeping the program's windows answering meanwhile.
    // True unless it ended with a failure.
    bool LauncherSucceeded(HANDLE launcher) const;

    ErrorReport& report;
    const std::string& startFolder;
    const HWND& openDialog;
    bool opening;  // the guide's launcher is being waited for
};
