// Where a capture goes: the template's name, a Save As name, drive A: or the clipboard;
// the counter that names the pictures, and the tip that tells of each saved one.
#pragma once
#include <windows.h>

#include <string>

#include "app/ErrorReport.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "capture/ScreenGrabber.h"
#include "output/ImageEncoders.h"
#include "output/NameReservation.h"
#include "output/SavePath.h"

constexpr unsigned char currentFormat = 255;  // format code: the current compressionType

class PictureSaver {
public:
    // counterView: the open dialog that shows the counter, or null; read at each save.
    // window: the main window, the clipboard's owner.
    PictureSaver(ScreenGrabber& grabber, ImageEncoders& encoders, SavePath& path, Settings& settings,
                 SettingsStore& store, ErrorReport& report, TrayIcon& tray, const HWND& counterView,
                 const HWND& window);
    PictureSaver(const PictureSaver&) = delete;
    PictureSaver& operator=(const PictureSaver&) = delete;

    // counted false: a Save As name, which does not move the template's counter.
    bool SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName, unsigned int formatCode,
                     bool counted = true);
    // Under the template's next name.
    bool SaveUsual(HDC memoryDC, HBITMAP bitmap);
    // The grabber's capture under the template's name, on drive A:, under a name the user
    // gives (`choosing` is set while the dialog is open), or on the clipboard.
    bool SaveAsUsual();
    bool SaveToFloppy();
    bool SaveWithDialog(bool& choosing);
    void CopyToClipboard(HWND owner);

    // The picture just saved was named with the counter: the dialog shows that number,
    // and the counter moves on.
    void CountSavedPicture();

    // While set, the saves are auto-capture's: a notification would stand in the next
    // ticks' pictures, so none is shown; the last picture's comes once auto-capture stops.
    void SetAutoCapturing(bool on) { autoCapturing = on; }
    // Auto-capture has stopped: the notification of its last picture, if it saved one.
    void NotifyAfterAutoCapture();
    // Before a capture the user asked for: a notification that may still be on the screen
    // goes, and the screen below it has a moment to be drawn again, so that the picture
    // shows the screen without it. Auto-capture's ticks leave it. hideAfterSave: a
    // notification not on the screen may go once the picture is saved (the tray's next
    // call to the shell, or FinishHiding).
    void ClearNotice(bool hideAfterSave);
    // The file that the last notification named ("" after a copy to the clipboard alone).
    const std::string& NoticeFile() const { return noticeFile; }

private:
    // The capture's bitmap as a copy of the clipboard's own; false when it did not get there.
    bool PutOnClipboard(HWND owner, HBITMAP bitmap);
    // The notification after a saved picture (fileName) or a copy alone (null); during
    // auto-capture, kept for its end.
    void Notify(const char* fileName, bool copied);
    void ShowNotice(const char* fileName, bool copied);
    int WritePicture(HDC memoryDC, HBITMAP bitmap, unsigned int formatCode, const char* fileName, HANDLE file);
    // Counts the picture or logs why it is not there; the capture is released either
    // way. counted: the picture moves the counter (the template's and the floppy's
    // names, not a Save As name).
    bool FinishSave(bool written, const char* fileName, bool counted, HBITMAP bitmap);
    void LogSaveFailure(const char* fileName);
    // templateName: the name is the template's (a folder made new for it restarts the
    // counter only when the picture is saved).
    bool SaveReserved(HDC memoryDC, HBITMAP bitmap, ReservedName target, bool templateName);
    // The tray tip names the saved file and the time.
    void ShowSavedTip(const char* fileName);

    ScreenGrabber& grabber;
    ImageEncoders& encoders;
    SavePath& path;
    Settings& settings;
    SettingsStore& store;
    ErrorReport& report;
    TrayIcon& tray;
    const HWND& counterView;
    const HWND& window;
    bool autoCapturing;
    DWORD lastNotice;  // GetTickCount of the last notification
    bool notifiedYet;
    bool lastSaved = true;  // the last save's outcome
    std::string noticeFile;
    // Auto-capture's last saved picture, whose notification waits for its end.
    bool autoNoticeWaiting = false;
    bool autoNoticeCopied = false;
    std::string autoNoticeFile;
};

// How long a notification may stay up after it was asked for (the shells show one for
// up to 30 s, some only after a wait), and how long the windows below may take to draw
// again: waited in full where their drawing cannot be seen (a toast, a window that does
// not answer).
constexpr DWORD noticeLife = 35000;     // ms
constexpr DWORD noticeGoneDelay = 350;  // ms
constexpr DWORD drawnCheckPeriod = 10;  // ms between two looks at the windows below

// The path, shortened to `room` characters by keeping its beginning and the file's name.
std::string ShortenedPath(const char* fileName, size_t room);
