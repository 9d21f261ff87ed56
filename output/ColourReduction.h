// Reduces 0x00RRGGBB pixels to at most 256 palette colours for GIF: a picture with at
// most 256 distinct colours keeps exactly those; a richer one gets a palette cut from
// its own colours (median cut over a 5-5-5 histogram, each entry the mean of the
// colours it stands for), each pixel the nearest entry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "output/EncodedBytes.h"

class IndexedPixels {
public:
    explicit IndexedPixels(AllocateFunction allocate) : allocate(allocate) {}
    ~IndexedPixels();
    IndexedPixels(const IndexedPixels&) = delete;
    IndexedPixels& operator=(const IndexedPixels&) = delete;

    // False when out of memory (nothing else can fail).
    bool Reduce(const uint32_t* pixels, size_t count);

    uint32_t palette[256] = {};  // 0x00RRGGBB
    int paletteSize = 0;
    bool exact = false;           // every pixel kept its colour
    unsigned char* indices = nullptr;  // one per pixel

private:
    bool ReduceExactly(const uint32_t* pixels, size_t count);
    bool ReduceByMedianCut(const uint32_t* pixels, size_t count);

    AllocateFunction allocate;
};
