// JPEG from packed R, G, B bytes (top row first) through the stb image writer. quality
// 0 to 100 (0 writes as 1), as stb scales the standard quantization tables: the same
// scale as the IJG library's, so decoders estimate the quality back. False when out of
// memory.
#pragma once
#include "output/EncodedBytes.h"

bool EncodeJpeg(const unsigned char* rgb, int width, int height, int quality, EncodedBytes* out);
