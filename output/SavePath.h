// The path template: date, time and counter tokens, folder creation, file names and
// the floppy name.
#pragma once
#include <windows.h>

#include "output/DiskFile.h"
#include "output/PictureFormats.h"

// The longest template a 260-byte buffer holds.
constexpr size_t maxTemplateLength = MAX_PATH - 1;

// The counter (the app's TOTAL_PICTURES) and the format code are the caller's: each
// operation that reads them takes them, and one that may move the counter takes it by
// reference.
class SavePath {
public:
    SavePath() = default;

    // Sets the template (null or empty: the current directory as a folder) and runs the
    // date pass. False, nothing changed, when it does not fit whole.
    bool SetTemplate(const char* text);
    // A folder the user chose: the template becomes that folder with its closing
    // backslash. False, nothing changed, when that does not fit.
    bool SetFolder(const char* folder);
    const char* GetTemplate() const { return pathTemplate; }
    // The template as its date pass left it ("" when that did not fit or none is set).
    const char* GetDatedTemplate() const { return folderExpanded; }
    const char* GetOutputFolder() const { return outputFolder; }

    // Expand the time and counter tokens, append the format name and make every missing
    // folder of the name (a folder made new restarts the counter for its pictures). Null
    // (last error ERROR_FILENAME_EXCED_RANGE) when the name would not fit.
    const char* MakeFileName(int& counter, unsigned char format);
    // The last name made, with " (n)" in front of its format name (or of the dot before
    // it). Null (last error ERROR_FILENAME_EXCED_RANGE) when it would not fit.
    const char* MakeNumberedName(int n, unsigned char format);
    // The picture of the last name was saved: a folder made new has its first picture,
    // and the counter's restart there holds.
    void PictureSaved();
    // It was not: a counter restarted for that name goes back to where it stood, and the
    // folder restarts it again for the next name, until a picture is saved there.
    void PictureNotSaved(int& counter);
    // The folder the next picture would go to, as the template expands now, without
    // creating anything: the text before the expanded template's last separator ('\\'
    // or '/'). False (folder emptied) when the template names no folder or does not
    // expand.
    bool NextFolder(char* folder /* MAX_PATH bytes */, int counter) const;
    // "A:\" + counter + format name; null when it would not fit.
    const char* MakeFloppyName(int counter, unsigned char format);
    // Whether the name pass expands a counter token, so that a taken name can be
    // skipped by advancing the counter.
    bool UsesCounter() const;

    // Clock seam for the tokens; the real local time unless a test sets it.
    void (WINAPI* localTime)(LPSYSTEMTIME) = ::GetLocalTime;
    // What the folder of the names said about the delete-on-close mark, so that a save
    // asks it once (see CreatePictureFile).
    MarkBackAnswer markBack;

private:
    // Sets the template and runs the date pass.
    void UseTemplate(const char* text);

    char pathTemplate[MAX_PATH] = {};
    char folderExpanded[MAX_PATH] = {};
    char outputName[MAX_PATH] = {};
    char outputFolder[MAX_PATH] = {};
    char numberedName[MAX_PATH] = {};
    char floppyName[MAX_PATH] = {};
    // The folder made new by a name whose picture has not been saved yet ("" when none),
    // and the counter from before its restart while that restart waits for the picture.
    char newFolder[MAX_PATH] = {};
    int counterBeforeRestart = 0;
    bool restartPending = false;
};
