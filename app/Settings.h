// Every option of the program as one value: what settings.ini holds besides the hotkeys
// (which their slots hold, registered), what the settings dialog edits a copy of, and
// what the controller acts on.
#pragma once
#include <string>

#include "capture/ScreenGrabber.h"

constexpr int maxCaptureDelay = 30;  // s

struct Settings {
    // The fixed area: its corner and size (AREA_RIGHT and AREA_BOTTOM hold the size).
    int areaLeft = 0;
    int areaTop = 0;
    int areaWidth = 0;
    int areaHeight = 0;
    // Flags: 0 or 1.
    int onDblShowMain = 0;
    int captureWithCursor = 0;
    int captureVideo = 0;
    int showWhereSaveMenu = 0;
    int checkMenu = 0;
    int compressionType = 0;  // format code, 0..255
    int jpgQuality = 0;       // 0..100
    int totalPictures = 0;    // the next picture's number, 0 and up
    int inAutoPause = 0;      // ms; checked when auto-capture starts
    int autoAction = 0;       // the auto-capture list's position, or an action
    // The corrections added to a window's rectangle before it is captured.
    int correctLeft = 0;
    int correctTop = 0;
    int correctRight = 0;
    int correctBottom = 0;
    // After the key: seconds until the capture (0 to maxCaptureDelay; 0 captures at once).
    int captureDelay = 0;
    // Flags: a notification from the tray icon after each saved picture, and each saved
    // picture also on the clipboard.
    int notifyOnSave = 0;
    int copyOnSave = 0;
    // The save path's template as the program holds it (the default is the current
    // directory of this start), and whether the user set it: settings.ini holds the
    // default empty, so that a moved folder takes its pictures along.
    std::string pathTemplate;
    bool templateFromUser = false;

    unsigned char FormatCode() const { return static_cast<unsigned char>(compressionType); }
    CaptureMargins Margins() const { return {correctTop, correctBottom, correctLeft, correctRight}; }
};
