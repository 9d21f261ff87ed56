#include "output/BitmapPixels.h"

#include "platform/MemoryBitmap.h"
#include "platform/ScreenCopy.h"

#include <cstdlib>

BitmapPixels::~BitmapPixels() {
    if (!block) std::free(pixels);
}

bool BitmapPixels::Fetch(HBITMAP bitmap) {
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const unsigned long long count = unsigned(bm.bmWidth) * 1ull * unsigned(bm.bmHeight);
    if (count > (~size_t(0)) / 4 || count > 0x7FFFFFFFull / 4) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return false;
    }
    if (block) {
        pixels = static_cast<uint32_t*>(block->Take(size_t(count) * 4, allocate));
    } else {
        std::free(pixels);
        pixels = static_cast<uint32_t*>(allocate(size_t(count) * 4));
    }
    if (!pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    width = bm.bmWidth;
    height = bm.bmHeight;

    BITMAPINFO info = TopDown32(width, height);
    int rows = 0;
    DWORD code = ERROR_SUCCESS;
    {
        const MemoryDC dc = MakeMemoryDC(nullptr);
        SetLastError(ERROR_SUCCESS);
        rows = dc ? GetDIBits(dc.Get(), bitmap, 0, UINT(height), pixels, &info, DIB_RGB_COLORS) : 0;
        code = GetLastError();
    }
    if (rows != height) {
        SetLastError(code != ERROR_SUCCESS ? code : ERROR_INVALID_HANDLE);
        return false;
    }
    // The fourth byte is not colour: the cursor drawn into a capture leaves 255 there.
    for (size_t i = 0; i < size_t(count); ++i) pixels[i] &= 0x00FFFFFFu;
    return true;
}

unsigned char* BitmapPixels::ToRgb() const {
    const size_t count = size_t(width) * size_t(height);
    auto* rgb = static_cast<unsigned char*>(allocate(count * 3));
    if (!rgb) return nullptr;
    unsigned char* out = rgb;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        *out++ = static_cast<unsigned char>(p >> 16);
        *out++ = static_cast<unsigned char>(p >> 8);
        *out++ = static_cast<unsigned char>(p);
    }
    return rgb;
}
