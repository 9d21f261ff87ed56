// PNG from 0x00RRGGBB pixels (top row first): 8-bit RGB, the Paeth filter on every row,
// deflated by zlib in horizontal bands on several threads into one zlib stream. False
// when out of memory.
#pragma once
#include <cstdint>

#include "output/EncodedBytes.h"

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out);
