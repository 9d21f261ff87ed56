// Where a capture goes: the template name, a Save As name, drive A: or the clipboard.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/FileDialogs.h"
#include "app/Globals.h"
#include "config/ConfigTexts.h"
#include "output/DiskFile.h"
#include "output/NameReservation.h"
#include "platform/MemoryBitmap.h"
#include "platform/Owned.h"
#include "res/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

bool CaptureController::SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName,
                                    unsigned int formatCode, bool counted) {
    const bool written = WritePicture(memoryDC, bitmap, formatCode, fileName, nullptr) == 0;
    return FinishSave(written, fileName, counted);
}

// Into the file of a name, or through a file that is already open.
int CaptureController::WritePicture(HDC memoryDC, HBITMAP bitmap, unsigned int formatCode, const char* fileName,
                                    HANDLE file) {
    unsigned char format = static_cast<unsigned char>(formatCode);
    if (format == currentFormat) format = compressionType;
    return encoders.Write(format, memoryDC, bitmap, PictureDestination{fileName, file}, jpgQuality);
}

// Counts the picture or logs why it is not there; the capture is released either way.
bool CaptureController::FinishSave(bool written, const char* fileName, bool counted) {
    if (!written) {
        LogSaveFailure(fileName);
        grabber.Recycle();
        return false;
    }
    if (counted) CountSavedPicture();
    // A failure that repeated (a full disk, say) has stopped.
    errorLog.EndRepeats();
    ShowSavedTip(fileName);
    grabber.Recycle();
    return true;
}

void CaptureController::LogSaveFailure(const char* fileName) {
    // The same failure in the same folder is the same however the names go on (time
    // tokens): a timer that meets a full disk writes one line, not one per tick.
    std::string folder = fileName;
    folder.erase(folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\'));
    const DWORD error = GetLastError();
    if (error == notDiskFileError) {
        LogError((std::string(fileName) + apptexts::notDiskFile).c_str(), 0, folder.c_str());
        return;
    }
    if (error == streamNameError && NamesStream(fileName)) {
        LogError((std::string(fileName) + apptexts::streamName).c_str(), 0, folder.c_str());
        return;
    }
    LogError(fileName, int(error), folder.c_str());
}

void CaptureController::StoreCounter(int value) {
    if (!settingsPathFits) return;
    // Only this key: the rest of the file stays as the user or the last exit wrote it.
    // A failure here is not logged for every picture; the exit's write reports it.
    settingsFile.WriteInt(configtexts::section, configtexts::totalPictures, value);
}

void CaptureController::ShowSavedTip(const char* fileName) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[64];
    std::snprintf(head, sizeof head, apptexts::savedTipFormat, now.wHour, now.wMinute, now.wSecond);
    // The tip shows 127 characters: a longer path keeps its beginning and its file name.
    std::string path = fileName;
    const size_t room = sizeof tray.notifyData.szTip - 1 - std::strlen(head);
    if (path.size() > room) {
        const size_t lastPart = path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\');
        const size_t tail = (std::min)(path.size() - lastPart, room - 3);
        const size_t front = room - 3 - tail;
        path = path.substr(0, front) + "..." + path.substr(path.size() - tail);
    }
    tray.SetTipAndIcon((head + path).c_str(), IDI_TRAY_NORMAL);
}

bool CaptureController::SaveReserved(HDC memoryDC, HBITMAP bitmap, ReservedName target, bool templateName) {
    if (target.counterAtEnd) {
        LogError(apptexts::counterAtEnd, 0);
        grabber.Free();
        return false;
    }
    if (!target.Reserved()) {
        // Nothing was created: the last error says why (taken folder, no drive, too long).
        if (templateName) savePath.PictureNotSaved(totalPictures);
        return FinishSave(false, target.name ? target.name : savePath.GetTemplate(), true);
    }
    bool written = WritePicture(memoryDC, bitmap, currentFormat, nullptr, target.File()) == 0;
    if (written) {
        // The counter is on disk before the picture is there for good: a process that
        // dies between the two leaves the counter one ahead, never behind the pictures.
        StoreCounter(totalPictures < lastCounterValue ? totalPictures + 1 : totalPictures);
        written = target.Keep();
    } else {
        // The file created for this save must not stay behind as a broken picture.
        target.Discard();
    }
    if (templateName) {
        if (written) {
            savePath.PictureSaved();
        } else {
            savePath.PictureNotSaved(totalPictures);
        }
    }
    return FinishSave(written, target.name, true);
}

bool CaptureController::SaveAsUsual() {
    return SaveReserved(grabber.MemoryDC(), grabber.Bitmap(), ReserveUsualName(savePath, totalPictures, compressionType),
                        true);
}

bool CaptureController::SaveToFloppy() {
    return SaveReserved(grabber.MemoryDC(), grabber.Bitmap(), ReserveFloppyName(savePath, totalPictures, compressionType),
                        false);
}

bool CaptureController::SaveWithDialog() {
    choosingWhereToSave = true;
    std::string name;
    const int code = AskSaveAsName(compressionType, name);
    choosingWhereToSave = false;
    if (code == -1) {
        grabber.Free();
        return false;
    }
    // A name of the user's own choice: the template's counter is not moved.
    return SaveCapture(grabber.MemoryDC(), grabber.Bitmap(), name.c_str(), unsigned(code), false);
}

// The clipboard gets a copy of its own: the grabber deletes its bitmap at the next
// capture, and the clipboard's picture must outlive that.
static HBITMAP CopyBitmap(HBITMAP source) {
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

void CaptureController::CopyToClipboard() {
    GdiObject<HBITMAP> copy(CopyBitmap(grabber.Bitmap()));
    if (!copy) return;
    if (!OpenClipboard(mainWindow)) return;
    EmptyClipboard();
    // The clipboard owns the bitmap once it took it.
    if (SetClipboardData(CF_BITMAP, copy.Get())) copy.Release();
    CloseClipboard();
}
