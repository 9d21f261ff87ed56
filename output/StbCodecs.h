// PNG and JPEG from packed R, G, B bytes (top row first) through the stb image writer,
// PNG with the Paeth row filter and zlib's deflate. False when out of memory.
#pragma once
#include "output/EncodedBytes.h"

// zlib's level for PNG: 1 (fastest) to 9 (smallest).
constexpr int pngDeflateLevel = 6;

bool EncodePng(const unsigned char* rgb, int width, int height, EncodedBytes* out);
// quality 1 to 100, as the stb writer scales the standard quantization tables (the
// same scale as the IJG library's, so decoders estimate the quality back).
bool EncodeJpeg(const unsigned char* rgb, int width, int height, int quality, EncodedBytes* out);
