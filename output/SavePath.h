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
    // folder of the name (a folder made new restarts the counter for its pictures). Null
    // (last error ERROR_FILENAME_EXCED_RANGE) when the name would not fit.
    const char* MakeFileName();
    // The picture of the last name was saved: a folder made new has its first picture,
    // and the counter's restart there holds.
    void PictureSaved();
    // It was not: a counter restarted for that name goes back to where it stood, and the
    // folder restarts it again for the next name, until a picture is saved there.
    void PictureNotSaved();
    // The folder the next picture would go to, as the template expands now, without
    // creating anything: the text before the expanded template's last backslash. False
    // (folder emptied) when the template names no folder or does not expand.
    bool NextFolder(char* folder /* MAX_PATH bytes */) const;
    // "A:\" + counter + format name; null when it would not fit.
    const char* MakeFloppyName();
    // Save As dialog into dialogName, opened on the current format: format code 0..3, or
    // -1 when cancelled. A name ending in a format's extension (.bmp, .png, .jpg, .jpeg,
    // .gif, any case) is that format under that very name; any other name gets the
    // chosen type's extension.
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

    // The folder made new by a name whose picture has not been saved yet ("" when none),
    // and the counter from before its restart while that restart waits for the picture.
    char newFolder[MAX_PATH];
    int counterBeforeRestart;
    bool restartPending;
};

// The format a Save As name asks for by its extension (.bmp, .png, .jpg, .jpeg, .gif,
// any case): format code 0..3, or -1 when it ends in none of them.
int FormatOfExtension(const char* name);

// Format names by format code, also the Save As filter names.
extern const char* const formatNames[4];
