// Writers of the captured bitmap: BMP as the bitmap holds it, PNG (adaptive row
// filters, zlib), JPEG at the given quality and GIF (the picture's own colours). Every
// save returns 0 for success and non-zero for failure, with the platform's last error
// set; a failed save leaves no file of that name behind.
#pragma once
#include <windows.h>

#include "output/EncodedBytes.h"

class ImageEncoders {
public:
    ImageEncoders();

    int SaveBmp(HDC dc, HBITMAP bitmap, const char* fileName);
    int SavePng(HBITMAP bitmap, const char* fileName);
    // Quality 1 to 100; anything above 100 writes 100, anything below 1 writes 1.
    int SaveJpeg(HBITMAP bitmap, const char* fileName, int quality);
    int SaveGif(HBITMAP bitmap, const char* fileName);

    // Where the PNG, JPEG and GIF writers take their memory (std::malloc); tests make
    // it fail.
    AllocateFunction allocate;

private:
    enum Format { formatPng, formatJpeg, formatGif };
    int SaveEncoded(HBITMAP bitmap, const char* fileName, Format format, int quality);
};
