#include "app/FileDialogs.h"

#include "app/AppTexts.h"
#include "output/PictureFormats.h"
#include "output/SavePath.h"
#include "platform/OleSession.h"
#include "platform/OnDemandFunction.h"

#include <commdlg.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace {

// comdlg32 comes when the dialog is first wanted: under Wine it brings the printing DLLs
// and their Unix libraries (cups, gnutls, Kerberos), some 0.8 MB of private memory. Once
// there, it stays, and asking for the function again costs next to nothing.
BOOL ShowSaveDialog(OPENFILENAMEA* dialog) {
    using Dialog = BOOL(WINAPI*)(OPENFILENAMEA*);
    const Dialog show = OnDemandFunction<Dialog>("comdlg32.dll", "GetSaveFileNameA");
    return show && show(dialog);
}

}  // namespace

int AskSaveAsName(unsigned char format, std::string& name) {
    char dialogName[MAX_PATH] = {};
    // One type per format, in code order, so that a type's position is its code + 1.
    const std::string filter = SaveAsFilter();
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = filter.c_str();
    // The type the pictures are saved in now.
    dialog.nFilterIndex = IsKnownFormat(format) ? DWORD(format) + 1 : 1;
    dialog.lpstrFile = dialogName;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = nullptr;
    // The dialog would otherwise make the folder it was left in the current directory,
    // where relative templates and the next settings file would then go.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;

    for (;;) {
        if (!ShowSaveDialog(&dialog)) return -1;
        if (dialog.nFilterIndex < 1 || dialog.nFilterIndex > pictureFormatCount) return -1;
        // A name the user gave a picture extension is saved as typed, in that format
        // (the dialog has asked before replacing it).
        const int typed = FormatOfExtension(dialogName);
        if (typed >= 0) {
            name = dialogName;
            return typed;
        }

        // Any other name gets "." and the chosen type's format name.
        const int code = int(dialog.nFilterIndex) - 1;
        const char* formatName = PictureFormatName(unsigned(code));
        const size_t formatLength = std::strlen(formatName);
        size_t length = std::strlen(dialogName);
        bool dot = length > 0 && dialogName[length - 1] == '.';
        size_t extended = length + (dot ? 0 : 1) + formatLength;
        if (extended > maxTemplateLength) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return -1;
        }
        if (!dot) dialogName[length++] = '.';
        std::memcpy(dialogName + length, formatName, formatLength + 1);

        // The dialog asked about the name without the extension; ask about this one.
        DWORD attributes = GetFileAttributesA(dialogName);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            name = dialogName;
            return code;
        }
        char question[sizeof apptexts::replacePrompt + MAX_PATH];
        std::snprintf(question, sizeof question, apptexts::replacePrompt, dialogName);
        if (MessageBoxA(nullptr, question, apptexts::productTitle, MB_YESNO | MB_ICONWARNING) == IDYES) {
            name = dialogName;
            return code;
        }
        // "No": the dialog again, with the extended name filled in.
    }
}

bool BrowseForFolder(HWND owner, std::string& folder) {
    // The folder browser's new style needs OLE on this thread, for as long as it runs.
    const OleSession ole;
    char displayName[MAX_PATH] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;  // 0x41
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (!item) return false;

    char path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListA(item, path);
    CoTaskMemFree(item);
    if (!ok || !*path) return false;
    folder = path;
    return true;
}
