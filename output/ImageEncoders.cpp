#include "output/ImageEncoders.h"

#include "output/BitmapPixels.h"
#include "output/DiskFile.h"
#include "output/GifEncoder.h"
#include "output/JpegEncoder.h"
#include "output/PngEncoder.h"
#include "platform/Owned.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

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

// A block of LocalAlloc's, given back by LocalFree.
struct LocalBlock {
    using Handle = BITMAPINFOHEADER*;
    static Handle Empty() { return nullptr; }
    bool Close(Handle block) const { return LocalFree(block) == nullptr; }
};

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

struct FilePiece {
    const void* data;
    DWORD size;
};

bool WritePieces(HANDLE file, const FilePiece* pieces, int count) {
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) ok = WriteAll(file, pieces[i].data, pieces[i].size);
    return ok;
}

// Writes the pieces in order. A file created here is removed again after any failure;
// a file of the caller's is left to the caller. The last error is the code of the call
// that failed.
bool WriteFilePieces(const PictureDestination& to, const FilePiece* pieces, int count) {
    if (to.file) return WritePieces(to.file, pieces, count);
    bool marked = false;
    FileHandle file = CreatePictureFile(to.name, CREATE_ALWAYS, &marked);
    if (!file) return false;
    // No partial file stays behind, also when the process dies meanwhile.
    if (!WritePieces(file.Get(), pieces, count)) {
        DiscardPictureFile(std::move(file), to.name);
        return false;
    }
    return KeepPictureFile(std::move(file), marked, to.name);
}

// Fetches the pixels first, so that a bitmap GDI cannot read never replaces a file;
// any failure after the file was created removes it again. The last error is the
// code of the call that failed.
bool WriteBmpFile(const PictureDestination& to, BITMAPINFOHEADER* info, HBITMAP bitmap, HDC dc, KeptBlock* block) {
    const DWORD imageBytes = info->biSizeImage;
    const LONG height = info->biHeight;
    void* pixels = block->Take(imageBytes, std::malloc);
    if (!pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }

    const BITMAPINFOHEADER requested = *info;
    SetLastError(ERROR_SUCCESS);
    int rows = GetDIBits(dc, bitmap, 0, UINT(height), pixels,
                         reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS);
    if (rows != height) {
        DWORD code = GetLastError();
        SetLastError(code != ERROR_SUCCESS ? code : ERROR_INVALID_PARAMETER);
        return false;
    }
    // GetDIBits may rewrite the counts (Wine clears biClrUsed while it fills the table),
    // but the file must describe the layout that was requested and is written: the full
    // colour table and the rounded rows. A changed pixel format would not match it.
    if (info->biWidth != requested.biWidth || info->biHeight != requested.biHeight ||
        info->biBitCount != requested.biBitCount ||
        info->biCompression != requested.biCompression) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    info->biSize = kInfoHeaderSize;
    info->biClrUsed = requested.biClrUsed;
    info->biSizeImage = requested.biSizeImage;
    const DWORD headerBytes = kInfoHeaderSize + 4 * info->biClrUsed;

    // Every pixel's fourth byte is 0, as BI_RGB files have it: the cursor drawn into a
    // capture sets it to 255 around itself, which viewers would read as alpha.
    if (info->biBitCount == 32) {
        auto* p = static_cast<unsigned char*>(pixels);
        for (DWORD i = 3; i < info->biSizeImage; i += 4) p[i] = 0;
    }

    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfOffBits = kFileHeaderSize + headerBytes;
    fileHeader.bfSize = fileHeader.bfOffBits + info->biSizeImage;

    const FilePiece pieces[] = {
        {&fileHeader, kFileHeaderSize}, {info, headerBytes}, {pixels, info->biSizeImage}};
    return WriteFilePieces(to, pieces, 3);
}

bool CheckFile(HANDLE file) {
    if (!file || file == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

bool CheckName(const char* fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!NameFits(fileName)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

}  // namespace

ImageEncoders::ImageEncoders() : allocate(std::malloc) {}

void ImageEncoders::ReleaseKept() {
    kept.Release();
    pngRows.Release();
    pngWorkers.Park();
}

// A row of the table without a writer here fails to build.
static_assert(pictureFormatCount == formatGif + 1, "every format of the table has its writer");

int ImageEncoders::Write(unsigned int format, HDC dc, HBITMAP bitmap, const PictureDestination& to, int quality) {
    if (!IsKnownFormat(format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 1;
    }
    if (to.file ? !CheckFile(to.file) : !CheckName(to.name)) return 1;
    // A case for every code, here and in Encoded: the compiler warns of a code without one.
    switch (static_cast<PictureFormat>(format)) {
    case formatBmp: return Bmp(dc, bitmap, to);
    case formatPng:
    case formatJpeg:
    case formatGif: return Encoded(bitmap, to, format, JpegQualityOf(quality));
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 1;
}

int ImageEncoders::Bmp(HDC dc, HBITMAP bitmap, const PictureDestination& to) {
    const Owned<LocalBlock> info(MakeBitmapInfo(bitmap));
    if (!info) return 1;
    return WriteBmpFile(to, info.Get(), bitmap, dc, &kept) ? 0 : 1;
}

int ImageEncoders::Encoded(HBITMAP bitmap, const PictureDestination& to, unsigned int format, int quality) {
    BitmapPixels image(allocate, &kept);
    // The PNG writer's threads wake while the pixels are fetched, not after.
    if (format == formatPng) pngWorkers.StandBy();
    if (!image.Fetch(bitmap)) return 1;
    if (format == formatGif && (image.width > 0xFFFF || image.height > 0xFFFF)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // beyond what GIF can describe
        return 1;
    }
    EncodedBytes bytes(allocate);
    bool encoded = false;
    switch (static_cast<PictureFormat>(format)) {
    case formatGif: encoded = EncodeGif(image.pixels, image.width, image.height, &bytes); break;
    case formatPng:
        encoded = EncodePng(image.pixels, image.width, image.height, &bytes, &pngRows, &pngWorkers);
        break;
    case formatJpeg: {
        unsigned char* rgb = image.ToRgb();
        if (rgb) encoded = EncodeJpeg(rgb, image.width, image.height, quality, &bytes);
        std::free(rgb);
        break;
    }
    case formatBmp: break;  // never here: Write gives it to Bmp
    }
    if (!encoded) {
        // Out of memory; no file is created.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 1;
    }
    if (bytes.Size() > 0xFFFFFFFFull) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return 1;
    }
    const FilePiece piece = {bytes.Data(), DWORD(bytes.Size())};
    return WriteFilePieces(to, &piece, 1) ? 0 : 1;
}
