// Writers of the captured bitmap: BMP as the bitmap holds it, PNG (adaptive row
// filters, zlib), JPEG at the given quality and GIF (the picture's own colours). Every
// save returns 0 for success and non-zero for failure, with the platform's last error
// set; a failed save leaves no file of that name behind.
#pragma once
#include <windows.h>

#include "output/BandWorkers.h"
#include "output/EncodedBytes.h"

struct PictureDestination;

// JPG_QUALITY as pictures are written with it: 0 to 100 (0 the lowest quality, as 1); a
// number beyond that range (255, a stored -1, 300) is the best, never its low bits.
constexpr int bestJpegQuality = 100;
constexpr int JpegQualityOf(long long quality) {
    return quality < 0 || quality > bestJpegQuality ? bestJpegQuality : int(quality);
}

class ImageEncoders {
public:
    ImageEncoders();

    int SaveBmp(HDC dc, HBITMAP bitmap, const char* fileName);
    int SavePng(HBITMAP bitmap, const char* fileName);
    // Quality 1 to 100; anything above 100 writes 100, anything below 1 writes 1.
    int SaveJpeg(HBITMAP bitmap, const char* fileName, int quality);
    int SaveGif(HBITMAP bitmap, const char* fileName);

    // The same pictures through a file that the caller created and holds open for
    // writing: the bytes go in where it stands (a new file: from its start), and the
    // file stays open and in place whatever the result; the caller closes it, and
    // removes it after a failure.
    int WriteBmp(HDC dc, HBITMAP bitmap, HANDLE file);
    int WritePng(HBITMAP bitmap, HANDLE file);
    int WriteJpeg(HBITMAP bitmap, HANDLE file, int quality);
    int WriteGif(HBITMAP bitmap, HANDLE file);

    // Gives back what is kept from one save to the next for speed (the pixel block, the
    // PNG rows, the band threads); the next save makes them again.
    void ReleaseKept();

    // Where the PNG, JPEG and GIF writers take their memory (std::malloc); tests make
    // it fail.
    AllocateFunction allocate;

private:
    enum Format { formatPng, formatJpeg, formatGif };
    int Bmp(HDC dc, HBITMAP bitmap, const PictureDestination& to);
    int Encoded(HBITMAP bitmap, const PictureDestination& to, Format format, int quality);

    // The pixels of the last save, kept for the next one (as many bytes as the largest
    // picture's pixels at 32 bits, 8 MB for 1920x1080), and the PNG writer's filtered rows
    // with its bands' working memory (6 MB and 16 MB for 1920x1080 in RGB, 2 MB and 9 MB
    // with a palette).
    KeptBlock kept;
    KeptBlock pngRows;
    BandWorkers pngWorkers;
};
