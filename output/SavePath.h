// The path template: date, time and counter tokens, folder creation, file names,
// the floppy name and the Save As dialog's name.
#pragma once
#include <windows.h>

// The longest template a 260-byte buffer holds.
constexpr size_t maxTemplateLength = MAX_PATH - 1;

class SavePath {
public:
    SavePath();

    void Bind(int* counterSource, unsigned char* formatSource);
    // Sets the template (null or empty: the current directory as a folder) and runs the
    // date pass. False, nothing changed, when it does not fit whole.
    bool SetTemplate(const char* text);
    bool BrowseForFolder(HWND owner);
    const char* GetTemplate() const { return pathTemplate; }
    const char* GetOutputFolder() const { return outputFolder; }

    // Expand the time and counter tokens, append the format name and make every missing
    // folder of the name (a folder made new restarts the counter). Null (last error
    // ERROR_FILENAME_EXCED_RANGE) when the name would not fit.
    const char* MakeFileName();
    // The folder the next picture would go to, as the template expands now, without
    // creating anything: the text before the expanded template's last backslash. False
    // (folder emptied) when the template names no folder or does not expand.
    bool NextFolder(char* folder /* MAX_PATH bytes */) const;
    // "A:\" + counter + format name; null when it would not fit.
    const char* MakeFloppyName();
    // Save As dialog into dialogName: format code 0..3, or -1 when cancelled.
    int AskSaveAsName();
    // Whether the name pass expands a counter token, so that a taken name can be
    // skipped by advancing the counter.
    bool UsesCounter() const;

    // Clock seam for the tokens; the real local time unless a test sets it.
    void (WINAPI* localTime)(LPSYSTEMTIME);

    char* dialogName;
    char* outputName;
    char* outputFolder;
    char* pathTemplate;
    char* folderExpanded;
    int* counter;
    unsigned char* format;

private:
    // Sets the template and runs the date pass.
    void UseTemplate(const char* text);
};

// Format names by format code, also the Save As filter names.
extern const char* const formatNames[4];
