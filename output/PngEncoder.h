// PNG from 0x00RRGGBB pixels (top row first): 8-bit RGB in horizontal bands, one thread
// each, joined into one zlib stream. A band of screen content (most pixels repeat the one
// on the left or above) is written unfiltered and deflated by ScreenDeflate; a photo-like
// band gets the Paeth filter and zlib. False when out of memory. With `rows`, the filtered
// rows are written into that block, which keeps them for the next picture. With
// `workers`, there is a band for each processor the process may run on (at most
// BandWorkers::maxThreads + 1); without, the whole picture is one band on this thread.
#pragma once
#include <cstdint>

#include "output/EncodedBytes.h"

class BandWorkers;

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out, KeptBlock* rows = nullptr,
               BandWorkers* workers = nullptr);
