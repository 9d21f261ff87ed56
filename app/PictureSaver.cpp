#include "app/PictureSaver.h"

#include "app/AppTexts.h"
#include "app/FileDialogs.h"
#include "output/DiskFile.h"
#include "platform/MemoryBitmap.h"
#include "platform/Owned.h"
#include "platform/PathParts.h"
#include "res/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

PictureSaver::PictureSaver(ScreenGrabber& grabber, ImageEncoders& encoders, SavePath& path, Settings& settings,
                           SettingsStore& store, ErrorReport& report, TrayIcon& tray, const HWND& counterView,
                           const HWND& window)
    : grabber(grabber), encoders(encoders), path(path), settings(settings), store(store), report(report),
      tray(tray), counterView(counterView), window(window), autoCapturing(false), lastNotice(0),
      notifiedYet(false) {}

bool PictureSaver::SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName, unsigned int formatCode,
                               bool counted) {
    const bool written = WritePicture(memoryDC, bitmap, formatCode, fileName, nullptr) == 0;
    return FinishSave(written, fileName, counted, bitmap);
}

// Into the file of a name, or through a file that is already open.
int PictureSaver::WritePicture(HDC memoryDC, HBITMAP bitmap, unsigned int formatCode, const char* fileName,
                               HANDLE file) {
    unsigned char format = static_cast<unsigned char>(formatCode);
    if (format == currentFormat) format = settings.FormatCode();
    return encoders.Write(format, memoryDC, bitmap, PictureDestination{fileName, file}, settings.jpgQuality);
}

void PictureSaver::CountSavedPicture() {
    // The dialog shows the number the file just saved was named with.
    if (counterView) SetDlgItemInt(counterView, IDC_TOTAL_PICTURES, UINT(settings.totalPictures), FALSE);
    // The counter stops at its end: past it the numbers would start again from below.
    if (settings.totalPictures < lastCounterValue) ++settings.totalPictures;
}

bool PictureSaver::FinishSave(bool written, const char* fileName, bool counted, HBITMAP bitmap) {
    lastSaved = written;
    if (!written) {
        LogSaveFailure(fileName);
        grabber.Recycle();
        return false;
    }
    if (counted) CountSavedPicture();
    // A failure that repeated (a full disk, say) has stopped.
    report.EndRepeats();
    const bool copied = settings.copyOnSave && PutOnClipboard(window, bitmap);
    ShowSavedTip(fileName);
    Notify(fileName, copied);
    grabber.Recycle();
    return true;
}

namespace {

struct DrawSearch {
    RECT area;
    bool pending;
};

// Whether the window, shown over the area, still has some of itself to draw.
bool UndrawnOver(HWND window, const RECT& area) {
    RECT r = {}, overlap = {};
    return IsWindowVisible(window) && GetWindowRect(window, &r) && IntersectRect(&overlap, &r, &area) &&
           GetUpdateRect(window, nullptr, FALSE);
}

BOOL CALLBACK FindUndrawnChild(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DrawSearch*>(parameter);
    search->pending = UndrawnOver(window, search->area);
    return !search->pending;
}

// A top-level window over the area, then its children: EnumChildWindows reaches every
// descendant, so each window is asked once (every question is a round trip to its
// process).
BOOL CALLBACK FindUndrawnWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DrawSearch*>(parameter);
    RECT r = {}, overlap = {};
    if (!IsWindowVisible(window) || !GetWindowRect(window, &r) || !IntersectRect(&overlap, &r, &search->area)) return TRUE;
    search->pending = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!search->pending) EnumChildWindows(window, FindUndrawnChild, parameter);
    return !search->pending;
}

bool AnyUndrawnOver(const RECT& area) {
    if (UndrawnOver(GetDesktopWindow(), area)) return true;
    DrawSearch search = {area, false};
    EnumWindows(FindUndrawnWindow, reinterpret_cast<LPARAM>(&search));
    return search.pending;
}

// The windows under a notice that went are told to draw by its going; until they have,
// the screen still shows it. A window that does not answer is not waited for past
// `limit`; a short spell after the last one drew lets its picture reach the screen.
void WaitUntilDrawn(const RECT& area, DWORD limit) {
    const DWORD start = GetTickCount();
    do {
        Sleep(drawnCheckPeriod);
    } while (AnyUndrawnOver(area) && GetTickCount() - start < limit);
    Sleep(drawnCheckPeriod);
}

}  // namespace

void PictureSaver::ClearNotice(bool hideAfterSave) {
    if (autoCapturing || !notifiedYet || GetTickCount() - lastNotice >= noticeLife) return;
    // Only a notice on the screen makes the capture wait for the windows below it to
    // draw again: Wine's shell, say, shows one 2 s after it was asked for.
    RECT where = {};
    const bool standing = tray.BalloonMayStand(GetTickCount() - lastNotice, &where);
    notifiedYet = false;
    if (!standing && hideAfterSave) {
        tray.HideBalloonLater();
        return;
    }
    tray.HideBalloon();
    if (!standing) return;
    if (IsRectEmpty(&where)) {
        Sleep(noticeGoneDelay);
    } else {
        WaitUntilDrawn(where, noticeGoneDelay);
    }
}

void PictureSaver::Notify(const char* fileName, bool copied) {
    if (!settings.notifyOnSave) return;
    if (autoCapturing) {
        autoNoticeWaiting = true;
        autoNoticeCopied = copied;
        autoNoticeFile = fileName ? fileName : "";
        return;
    }
    ShowNotice(fileName, copied);
}

void PictureSaver::NotifyAfterAutoCapture() {
    if (!autoNoticeWaiting) return;
    autoNoticeWaiting = false;
    if (settings.notifyOnSave) ShowNotice(autoNoticeFile.empty() ? nullptr : autoNoticeFile.c_str(), autoNoticeCopied);
}

void PictureSaver::ShowNotice(const char* fileName, bool copied) {
    const DWORD now = GetTickCount();
    bool shown = false;
    if (fileName) {
        shown = tray.ShowBalloon(copied ? apptexts::savedAndCopiedNotice : apptexts::savedNotice,
                                 ShortenedPath(fileName, sizeof tray.notifyData.szInfo - 1).c_str());
    } else {
        shown = tray.ShowBalloon(apptexts::copiedNotice, apptexts::copiedNoticeText);
    }
    if (!shown) return;
    // A click on a notice of the clipboard alone has no file to show.
    noticeFile = fileName ? fileName : "";
    lastNotice = now;
    notifiedYet = true;
}

void PictureSaver::LogSaveFailure(const char* fileName) {
    // The same failure in the same folder is the same however the names go on (time
    // tokens): a timer that meets a full disk writes one line, not one per tick.
    const std::string folder = FolderOf(fileName);
    const DWORD error = GetLastError();
    if (error == notDiskFileError) {
        report.LogError((std::string(fileName) + apptexts::notDiskFile).c_str(), 0, folder.c_str());
        return;
    }
    if (error == streamNameError && NamesStream(fileName)) {
        report.LogError((std::string(fileName) + apptexts::streamName).c_str(), 0, folder.c_str());
        return;
    }
    report.LogError(fileName, int(error), folder.c_str());
}

std::string ShortenedPath(const char* fileName, size_t room) {
    std::string shown = fileName;
    if (shown.size() <= room || room < 3) return shown;
    // From the separator before the file's name.
    const size_t folderLength = FolderLengthOf(fileName);
    const size_t lastPart = folderLength > 0 ? folderLength - 1 : 0;
    const size_t tail = (std::min)(shown.size() - lastPart, room - 3);
    const size_t front = room - 3 - tail;
    return shown.substr(0, front) + "..." + shown.substr(shown.size() - tail);
}

void PictureSaver::ShowSavedTip(const char* fileName) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[64];
    std::snprintf(head, sizeof head, apptexts::savedTipFormat, now.wHour, now.wMinute, now.wSecond);
    // The tip shows 127 characters: a longer path keeps its beginning and its file name.
    const size_t room = sizeof tray.notifyData.szTip - 1 - std::strlen(head);
    tray.SetTipAndIcon((head + ShortenedPath(fileName, room)).c_str(), IDI_TRAY_NORMAL);
}

bool PictureSaver::SaveReserved(HDC memoryDC, HBITMAP bitmap, ReservedName target, bool templateName) {
    if (target.counterAtEnd) {
        report.LogError(apptexts::counterAtEnd, 0);
        grabber.Free();
        return false;
    }
    if (!target.Reserved()) {
        // Nothing was created: the last error says why (taken folder, no drive, too long).
        if (templateName) path.PictureNotSaved(settings.totalPictures);
        return FinishSave(false, target.name ? target.name : path.GetTemplate(), true, bitmap);
    }
    // The counter goes to disk while the picture is written, and is there before the
    // picture is there for good: a process that dies between the two leaves the counter
    // one ahead, never behind the pictures. After a failure, which tends to repeat (a
    // full disk), it waits for the picture instead of being written and taken back.
    const int next = settings.totalPictures < lastCounterValue ? settings.totalPictures + 1 : settings.totalPictures;
    const bool ahead = lastSaved;
    if (ahead) store.StartCounter(next);
    bool written = WritePicture(memoryDC, bitmap, currentFormat, nullptr, target.File()) == 0;
    // Why the picture failed, for its line: the counter's calls set their own.
    DWORD error = GetLastError();
    if (ahead) {
        store.FinishCounter();
    } else if (written) {
        store.StoreCounter(next);
    }
    const bool stored = ahead || written;
    if (written) {
        written = target.Keep();
        error = GetLastError();
    } else {
        // The file created for this save must not stay behind as a broken picture.
        target.Discard();
    }
    if (templateName) {
        if (written) {
            path.PictureSaved();
        } else {
            path.PictureNotSaved(settings.totalPictures);
        }
    }
    // A picture that is not there takes no number (nor restarts the counter of a new folder).
    if (!written && stored && settings.totalPictures != next) store.StoreCounter(settings.totalPictures);
    SetLastError(error);
    return FinishSave(written, target.name, true, bitmap);
}

bool PictureSaver::SaveUsual(HDC memoryDC, HBITMAP bitmap) {
    return SaveReserved(memoryDC, bitmap, ReserveUsualName(path, settings.totalPictures, settings.FormatCode()), true);
}

bool PictureSaver::SaveAsUsual() {
    return SaveUsual(grabber.Dc(), grabber.Bitmap());
}

bool PictureSaver::SaveToFloppy() {
    return SaveReserved(grabber.Dc(), grabber.Bitmap(),
                        ReserveFloppyName(path, settings.totalPictures, settings.FormatCode()), false);
}

bool PictureSaver::SaveWithDialog(bool& choosing) {
    choosing = true;
    std::string name;
    const int code = AskSaveAsName(settings.FormatCode(), name);
    choosing = false;
    if (code == -1) {
        grabber.Free();
        return false;
    }
    // A name of the user's own choice: the template's counter is not moved.
    return SaveCapture(grabber.Dc(), grabber.Bitmap(), name.c_str(), unsigned(code), false);
}

namespace {

// The clipboard gets a copy of its own: the grabber deletes its bitmap at the next
// capture, and the clipboard's picture must outlive that.
HBITMAP CopyBitmap(HBITMAP source) {
    BITMAP info = {};
    if (!source || !GetObjectA(source, sizeof info, &info)) return nullptr;
    const WindowDC screen = TakeDC(nullptr);
    MemoryBitmap copy(screen.Get(), info.bmWidth, info.bmHeight);
    const MemoryDC from = MakeMemoryDC(screen.Get());
    if (copy.Ready() && from) {
        const SelectedObject readFrom(from.Get(), source);
        const SelectedObject drawTo(copy.Dc(), copy.Bitmap());
        BitBlt(copy.Dc(), 0, 0, info.bmWidth, info.bmHeight, from.Get(), 0, 0, SRCCOPY);
    }
    return copy.ReleaseBitmap();
}

}  // namespace

bool PictureSaver::PutOnClipboard(HWND owner, HBITMAP bitmap) {
    GdiObject<HBITMAP> copy(CopyBitmap(bitmap));
    if (!copy) return false;
    if (!OpenClipboard(owner)) return false;
    const auto close = [] { CloseClipboard(); };
    const ScopeExit<decltype(close)> closed(close);
    EmptyClipboard();
    // The clipboard owns the bitmap once it took it.
    if (!SetClipboardData(CF_BITMAP, copy.Get())) return false;
    copy.Release();
    return true;
}

void PictureSaver::CopyToClipboard(HWND owner) {
    if (PutOnClipboard(owner, grabber.Bitmap())) Notify(nullptr, true);
}
