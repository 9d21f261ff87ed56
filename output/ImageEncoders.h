// Writers of the captured bitmap: BMP as the bitmap holds it, PNG (adaptive row
// filters, zlib), JPEG at the given quality and GIF (the picture's own colours). A
// write returns 0 for success and non-zero for failure, with the platform's last error
// set; a failed write into a name leaves no file of that name behind.
#pragma once
#include <windows.h>

#include "output/BandWorkers.h"
#include "output/EncodedBytes.h"
#include "output/PictureFormats.h"

// Where a picture's bytes go: a file created by `name` (replacing one of that name), or
// `file`, which the caller created and holds open for writing: the bytes go in where it
// stands (a new file: from its start), and the file stays open and in place whatever
// the result; the caller closes it, and removes it after a failure.
struct PictureDestination {
    const char* name;
    HANDLE file;  // null: create `name`
};

// JPG_QUALITY as pictures are written with it: 0 to 100 (0 the lowest quality, as 1); a
// number beyond that range (255, a stored -1, 300) is the best, never its low bits.
constexpr int bestJpegQuality = 100;
constexpr int JpegQualityOf(long long quality) {
    return quality < 0 || quality > bestJpegQuality ? bestJpegQuality : int(quality);
}

class ImageEncoders {
public:
    ImageEncoders();

    // The picture in the format of that code; a code of no format fails with
    // ERROR_INVALID_PARAMETER. `quality` is the JPEG writer's (JpegQualityOf).
    int Write(unsigned int format, HDC dc, HBITMAP bitmap, const PictureDestination& to,
              int quality = bestJpegQuality);

    // Gives back what is kept from one save to the next for speed (the pixel block and
    // the PNG rows, which the next save makes again, and the used stack pages of the band
    // threads, which stay, so that the first save after the wait need not make them).
    void ReleaseKept();
    // The bytes kept for the next save; 0 once given back.
    size_t KeptBytes() const { return kept.Capacity() + pngRows.Capacity(); }

    // Where the PNG, JPEG and GIF writers take their memory (std::malloc); tests make
    // it fail.
    AllocateFunction allocate;

private:
    int Bmp(HDC dc, HBITMAP bitmap, const PictureDestination& to);
    int Encoded(HBITMAP bitmap, const PictureDestination& to, unsigned int format, int quality);

    // The pixels of the last save, kept for the next one (as many bytes as the largest
    // picture's pixels at 32 bits, 8 MB for 1920x1080), and the PNG writer's filtered rows
    // with its bands' working memory (6 MB and 16 MB for 1920x1080 in RGB, 2 MB and 9 MB
    // with a palette).
    KeptBlock kept;
    KeptBlock pngRows;
    BandWorkers pngWorkers;
};
