// Where a capture goes: the template name, a Save As name, drive A: or the clipboard.
#include "app/AppTexts.h"
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "output/DiskFile.h"
#include "output/NameReservation.h"

#include <string>

bool CaptureController::SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName,
                                    unsigned int formatCode) {
    const bool written = WritePicture(memoryDC, bitmap, formatCode, fileName, nullptr) == 0;
    return FinishSave(written, fileName);
}

// Into the file of a name, or through a file that is already open.
int CaptureController::WritePicture(HDC memoryDC, HBITMAP bitmap, unsigned int formatCode, const char* fileName,
                                    HANDLE file) {
    unsigned char format = static_cast<unsigned char>(formatCode);
    if (format == currentFormat) format = compressionType;
    switch (format) {
    case 0: return file ? encoders.WriteBmp(memoryDC, bitmap, file) : encoders.SaveBmp(memoryDC, bitmap, fileName);
    case 1: return file ? encoders.WritePng(bitmap, file) : encoders.SavePng(bitmap, fileName);
    case 2: return file ? encoders.WriteJpeg(bitmap, file, jpgQuality) : encoders.SaveJpeg(bitmap, fileName, jpgQuality);
    case 3: return file ? encoders.WriteGif(bitmap, file) : encoders.SaveGif(bitmap, fileName);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 1;
    }
}

// Counts the picture or logs why it is not there; the capture is released either way.
bool CaptureController::FinishSave(bool written, const char* fileName) {
    if (!written) {
        LogSaveFailure(fileName);
        grabber.Recycle();
        return false;
    }
    CountSavedPicture();
    grabber.Recycle();
    return true;
}

void CaptureController::LogSaveFailure(const char* fileName) {
    if (GetLastError() == notDiskFileError) {
        LogError((std::string(fileName) + apptexts::notDiskFile).c_str(), 0);
        return;
    }
    LogError(fileName, -1);
}

bool CaptureController::SaveReserved(HDC memoryDC, HBITMAP bitmap, ReservedName target) {
    if (target.counterAtEnd) {
        LogError(apptexts::counterAtEnd, 0);
        grabber.Free();
        return false;
    }
    if (!target.Reserved()) {
        // Nothing was created: the last error says why (taken folder, no drive, too long).
        return FinishSave(false, target.name ? target.name : savePath.GetTemplate());
    }
    bool written = WritePicture(memoryDC, bitmap, currentFormat, nullptr, target.file) == 0;
    DWORD error = GetLastError();
    // The system may report a failed write only when the file is closed.
    if (!target.Close() && written) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        // The file created empty for this save must not stay behind as a broken picture.
        DeleteFileA(target.name);
        SetLastError(error);
    }
    return FinishSave(written, target.name);
}

bool CaptureController::SaveAsUsual() {
    return SaveReserved(grabber.memoryDC, grabber.bitmap, ReserveUsualName(savePath));
}

bool CaptureController::SaveToFloppy() {
    return SaveReserved(grabber.memoryDC, grabber.bitmap, ReserveFloppyName(savePath));
}

bool CaptureController::SaveWithDialog() {
    choosingWhereToSave = true;
    int code = savePath.AskSaveAsName();
    choosingWhereToSave = false;
    if (code == -1) {
        grabber.Free();
        return false;
    }
    return SaveCapture(grabber.memoryDC, grabber.bitmap, savePath.dialogName, unsigned(code));
}

// The clipboard gets a copy of its own: the grabber deletes its bitmap at the next
// capture, and the clipboard's picture must outlive that.
static HBITMAP CopyBitmap(HBITMAP source) {
    BITMAP info = {};
    if (!source || !GetObjectA(source, sizeof info, &info)) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    if (copy && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, copy);
        BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return copy;
}

void CaptureController::CopyToClipboard() {
    HBITMAP copy = CopyBitmap(grabber.bitmap);
    if (!copy) return;
    if (!OpenClipboard(mainWindow)) {
        DeleteObject(copy);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_BITMAP, copy)) DeleteObject(copy);
    CloseClipboard();
}
