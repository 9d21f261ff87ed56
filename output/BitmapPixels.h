// A bitmap's pixels as 32-bit 0x00RRGGBB values, top row first: the one form the PNG,
// JPEG and GIF encoders start from, whatever the bitmap's own depth.
#pragma once
#include <windows.h>
#include <cstdint>

#include "output/EncodedBytes.h"

class BitmapPixels {
public:
    // With a block, the pixels are read into it and it keeps them; without, they have a
    // block of their own.
    explicit BitmapPixels(AllocateFunction allocate, KeptBlock* block = nullptr) : allocate(allocate), block(block) {}
    ~BitmapPixels();
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    // False with the platform's code (ERROR_INVALID_HANDLE for a bitmap GDI cannot
    // describe, ERROR_NOT_ENOUGH_MEMORY) when the pixels cannot be had.
    bool Fetch(HBITMAP bitmap);
    // The pixels as packed R, G, B bytes, top row first; null when out of memory.
    // The caller releases the block with std::free.
    unsigned char* ToRgb() const;

    int width = 0;
    int height = 0;
    uint32_t* pixels = nullptr;  // width x height values, the top byte always 0

private:
    AllocateFunction allocate;
    KeptBlock* block;
};
