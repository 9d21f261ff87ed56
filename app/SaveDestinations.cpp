// Where a capture goes: the template name, a Save As name, drive A: or the clipboard.
#include "app/CaptureController.h"
#include "app/Globals.h"
#include "output/NameReservation.h"

bool CaptureController::SaveCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName,
                                    unsigned int formatCode) {
    return WriteCapture(memoryDC, bitmap, fileName, formatCode, false);
}

bool CaptureController::WriteCapture(HDC memoryDC, HBITMAP bitmap, const char* fileName,
                                     unsigned int formatCode, bool removeOnFailure) {
    unsigned char format = static_cast<unsigned char>(formatCode);
    if (format == currentFormat) format = compressionType;

    int result = 1;
    switch (format) {
    case 0: result = encoders.SaveBmp(memoryDC, bitmap, fileName); break;
    case 1: result = encoders.SavePng(bitmap, fileName); break;
    case 2: result = encoders.SaveJpeg(bitmap, fileName, jpgQuality); break;
    case 3: result = encoders.SaveGif(bitmap, fileName); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }

    if (result != 0) {
        DWORD error = GetLastError();
        // A name created empty for this save must not stay behind as a broken picture.
        if (removeOnFailure) DeleteFileA(fileName);
        SetLastError(error);
        LogError(fileName, -1);
        grabber.Free();
        return false;
    }
    CountSavedPicture();
    grabber.Free();
    return true;
}

bool CaptureController::SaveReserved(HDC memoryDC, HBITMAP bitmap, const ReservedName& target) {
    if (!target.reserved) {
        // Nothing was created: the last error says why (taken folder, no drive, too long).
        LogError(target.name ? target.name : savePath.GetTemplate(), -1);
        grabber.Free();
        return false;
    }
    return WriteCapture(memoryDC, bitmap, target.name, currentFormat, true);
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
