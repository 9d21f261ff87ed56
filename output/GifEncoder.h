// GIF89a from 0x00RRGGBB pixels (top row first): one image with a global colour table
// from IndexedPixels and LZW-compressed indices. False when out of memory or when the
// picture is larger than GIF's 65,535 x 65,535.
#pragma once
#include <cstdint>

#include "output/EncodedBytes.h"

bool EncodeGif(const uint32_t* pixels, int width, int height, EncodedBytes* out);
