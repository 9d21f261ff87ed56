// PNG from 0x00RRGGBB pixels (top row first): 8-bit RGB in horizontal bands, one thread
// each, joined into one zlib stream. A band of screen content (most pixels repeat the one
// on the left or above) is written unfiltered and deflated by ScreenDeflate; a photo-like
// band gets the Paeth filter and zlib. False when out of memory. With `rows`, the filtered
// rows are written into that block, which keeps them for the next picture.
#pragma once
#include <cstdint>

#include "output/EncodedBytes.h"

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out, KeptBlock* rows = nullptr);
