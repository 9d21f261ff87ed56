#include "output/ImageEncoders.h"

#include <cstdlib>
#include <cstring>

namespace {

// {1d5be4b5-fa4a-452d-9cdd-5db35105e7eb}: defined here so that no GUID library is
// needed for the one encoder parameter the program uses.
const GUID kEncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d,
                              {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

const DWORD kInfoHeaderSize = 40;
const DWORD kFileHeaderSize = 14;
static_assert(sizeof(BITMAPFILEHEADER) == kFileHeaderSize, "the file header is packed");

// Names of more than MAX_PATH - 1 characters fit none of the program's buffers.
bool NameFits(const char* fileName) {
    return std::strlen(fileName) < MAX_PATH;
}

// The depth that decides the colour table and the row size: planes x bits rounded up
// to one of the DIB depths.
int RoundedDepth(int planesTimesBits) {
    if (planesTimesBits == 1) return 1;
    if (planesTimesBits <= 4) return 4;
    if (planesTimesBits <= 8) return 8;
    if (planesTimesBits <= 16) return 16;
    if (planesTimesBits <= 24) return 24;
    return 32;
}

// A zero-filled header block for the bitmap: the info header and room for the colour
// table. Null when the bitmap cannot be described or the block not allocated.
BITMAPINFOHEADER* MakeBitmapInfo(HBITMAP bitmap) {
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) {
        // GDI does not always set a code; the save step logs one.
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const int r = RoundedDepth(bm.bmPlanes * bm.bmBitsPixel);
    // 16 bits get a table of 65,536 zero entries too: the program's files always have.
    const DWORD colours = r < 24 ? (DWORD(1) << r) : 0;
    const unsigned long long rowBytes =
        ((static_cast<unsigned long long>(r) * unsigned(bm.bmWidth) + 31) & ~31ull) / 8;
    const unsigned long long imageBytes = rowBytes * unsigned(bm.bmHeight);
    // The file sizes are 32-bit fields: refuse what they cannot describe.
    if (imageBytes > 0xFFFFFFFFull - kFileHeaderSize - kInfoHeaderSize - 4ull * colours) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return nullptr;
    }
    // At 32 bits the block keeps 4 bytes beyond the header that nothing fills or writes.
    const SIZE_T blockSize = kInfoHeaderSize + 4 * SIZE_T(colours) + (r == 32 ? 4 : 0);
    auto* info = static_cast<BITMAPINFOHEADER*>(LocalAlloc(LPTR, blockSize));
    if (!info) return nullptr;
    info->biSize = kInfoHeaderSize;
    info->biWidth = bm.bmWidth;
    info->biHeight = bm.bmHeight;
    info->biPlanes = bm.bmPlanes;
    info->biBitCount = bm.bmBitsPixel;
    info->biCompression = BI_RGB;
    info->biSizeImage = DWORD(imageBytes);
    info->biClrUsed = colours;
    return info;
}

// Writes all of the bytes or fails with the platform's code (a short write counts as
// a full disk).
bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    if (!WriteFile(file, data, size, &written, nullptr)) return false;
    if (written != size) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

// Fetches the pixels first, so that a bitmap GDI cannot read never replaces a file;
// any failure after the file was created removes it again. The last error is the
// code of the call that failed.
bool WriteBmpFile(const char* fileName, BITMAPINFOHEADER* info, HBITMAP bitmap, HDC dc) {
    const DWORD imageBytes = info->biSizeImage;
    const LONG height = info->biHeight;
    void* pixels = GlobalAlloc(GMEM_FIXED, imageBytes ? imageBytes : 1);
    if (!pixels) return false;

    const BITMAPINFOHEADER requested = *info;
    SetLastError(ERROR_SUCCESS);
    int rows = GetDIBits(dc, bitmap, 0, UINT(height), pixels,
                         reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS);
    if (rows != height) {
        DWORD code = GetLastError();
        GlobalFree(pixels);
        SetLastError(code != ERROR_SUCCESS ? code : ERROR_INVALID_PARAMETER);
        return false;
    }
    // GetDIBits may rewrite the counts (Wine clears biClrUsed while it fills the table),
    // but the file must describe the layout that was requested and is written: the full
    // colour table and the rounded rows. A changed pixel format would not match it.
    if (info->biWidth != requested.biWidth || info->biHeight != requested.biHeight ||
        info->biBitCount != requested.biBitCount ||
        info->biCompression != requested.biCompression) {
        GlobalFree(pixels);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    info->biSize = kInfoHeaderSize;
    info->biClrUsed = requested.biClrUsed;
    info->biSizeImage = requested.biSizeImage;
    const DWORD headerBytes = kInfoHeaderSize + 4 * info->biClrUsed;

    HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        GlobalFree(pixels);
        SetLastError(code);
        return false;
    }

    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfOffBits = kFileHeaderSize + headerBytes;
    fileHeader.bfSize = fileHeader.bfOffBits + info->biSizeImage;

    bool ok = WriteAll(file, &fileHeader, kFileHeaderSize) &&
              WriteAll(file, info, headerBytes) &&
              WriteAll(file, pixels, info->biSizeImage);
    DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        code = GetLastError();
    }
    GlobalFree(pixels);
    if (!ok) {
        DeleteFileA(fileName);  // no partial file stays behind
        SetLastError(code);
    }
    return ok;
}

// An 8-bit copy of a deeper bitmap on the halftone palette, or null when the bitmap is
// 8 bits or less (or cannot be copied). Windows' GIF encoder quantizes deeper sources
// to that palette itself; Wine's writes an empty picture for them and reports success.
// Handing both the same 8-bit copy gives the same kind of file everywhere.
HBITMAP MakeHalftoneCopy(HBITMAP source) {
    BITMAP bm;
    if (!source || !GetObjectA(source, sizeof bm, &bm) || bm.bmPlanes * bm.bmBitsPixel <= 8) {
        return nullptr;
    }
    HDC screen = GetDC(nullptr);
    HPALETTE halftone = CreateHalftonePalette(screen);
    PALETTEENTRY entries[256] = {};
    UINT count = halftone ? GetPaletteEntries(halftone, 0, 256, entries) : 0;
    if (halftone) DeleteObject(halftone);

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = bm.bmWidth;
    info.header.biHeight = bm.bmHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = count;
    for (UINT i = 0; i < count; ++i) {
        info.colours[i].rgbRed = entries[i].peRed;
        info.colours[i].rgbGreen = entries[i].peGreen;
        info.colours[i].rgbBlue = entries[i].peBlue;
    }
    void* bits = nullptr;
    HBITMAP copy = count ? CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info),
                                            DIB_RGB_COLORS, &bits, nullptr, 0)
                         : nullptr;
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    bool ok = false;
    if (copy && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, copy);
        ok = oldFrom && oldTo &&
             BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
        if (oldFrom) SelectObject(from, oldFrom);
        if (oldTo) SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    ReleaseDC(nullptr, screen);
    if (!ok && copy) {
        DeleteObject(copy);
        copy = nullptr;
    }
    return copy;
}

}  // namespace

ImageEncoders::ImageEncoders()
    : gdiplusToken(0), pngEncoder(), jpegEncoder(), gifEncoder(), jpegParameters(),
      encoderPath() {
    startupInput.GdiplusVersion = 1;
    startupInput.DebugEventCallback = nullptr;
    startupInput.SuppressBackgroundThread = FALSE;
    startupInput.SuppressExternalCodecs = FALSE;
    // A failed start leaves the CLSIDs zero: every GDI+ save then reports a failure.
    Gdiplus::GdiplusStartup(&gdiplusToken, &startupInput, nullptr);

    FindEncoderClsid(L"image/png", &pngEncoder);
    FindEncoderClsid(L"image/gif", &gifEncoder);
    FindEncoderClsid(L"image/jpeg", &jpegEncoder);

    jpegParameters.Count = 1;
    jpegParameters.Parameter[0].Guid = kEncoderQuality;
    jpegParameters.Parameter[0].NumberOfValues = 1;
    jpegParameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    jpegParameters.Parameter[0].Value = nullptr;
}

int ImageEncoders::FindEncoderClsid(const WCHAR* mimeType, CLSID* clsid) {
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok ||
        size == 0) {
        return -1;
    }
    auto* codecs = static_cast<Gdiplus::ImageCodecInfo*>(std::malloc(size));
    if (!codecs) return -1;
    int found = -1;
    if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) == Gdiplus::Ok) {
        for (UINT i = 0; i < count; ++i) {
            if (codecs[i].MimeType && lstrcmpW(codecs[i].MimeType, mimeType) == 0) {
                *clsid = codecs[i].Clsid;
                found = int(i);
                break;
            }
        }
    }
    std::free(codecs);
    return found;
}

int ImageEncoders::SaveBmp(HDC dc, HBITMAP bitmap, const char* fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 1;
    }
    if (!NameFits(fileName)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 1;
    }
    BITMAPINFOHEADER* info = MakeBitmapInfo(bitmap);
    if (!info) return 1;
    bool ok = WriteBmpFile(fileName, info, bitmap, dc);
    DWORD code = GetLastError();
    LocalFree(info);
    SetLastError(code);
    return ok ? 0 : 1;
}

int ImageEncoders::SavePng(HBITMAP bitmap, const char* fileName) {
    return SaveWithEncoder(bitmap, fileName, &pngEncoder, nullptr);
}

int ImageEncoders::SaveJpeg(HBITMAP bitmap, const char* fileName, int quality) {
    LONG value = quality;
    jpegParameters.Parameter[0].Value = &value;
    int status = SaveWithEncoder(bitmap, fileName, &jpegEncoder, &jpegParameters);
    jpegParameters.Parameter[0].Value = nullptr;  // never left pointing at a dead local
    return status;
}

int ImageEncoders::SaveGif(HBITMAP bitmap, const char* fileName) {
    HBITMAP copy = MakeHalftoneCopy(bitmap);
    int status = SaveWithEncoder(copy ? copy : bitmap, fileName, &gifEncoder, nullptr);
    if (copy) {
        DWORD code = GetLastError();
        DeleteObject(copy);
        SetLastError(code);
    }
    return status;
}

int ImageEncoders::SaveWithEncoder(HBITMAP bitmap, const char* fileName, const CLSID* encoder,
                                   Gdiplus::EncoderParameters* parameters) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Gdiplus::InvalidParameter;
    }
    // The name is taken exactly as given: doubling its backslashes would turn a UNC
    // name (\\server\share) into a different one.
    if (!NameFits(fileName)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return Gdiplus::Win32Error;
    }
    // An encoder that was not found has a zero CLSID; GDI+ is never asked to use it
    // (Wine's would still create an empty file).
    static const CLSID kNoEncoder = {};
    if (std::memcmp(encoder, &kNoEncoder, sizeof kNoEncoder) == 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return Gdiplus::UnknownImageFormat;
    }
    lstrcpyA(encoderPath, fileName);
    WCHAR wideName[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, encoderPath, -1, wideName, MAX_PATH)) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return Gdiplus::Win32Error;
    }

    Gdiplus::Bitmap* image = new Gdiplus::Bitmap(bitmap, nullptr);
    Gdiplus::Status status = image->GetLastStatus();
    if (status == Gdiplus::Ok) status = image->Save(wideName, encoder, parameters);
    delete image;
    return status;
}
