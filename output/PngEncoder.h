// PNG from 0x00RRGGBB pixels (top row first), in horizontal bands, one thread each,
// joined into one zlib stream. A picture of at most 256 distinct colours is written with
// a palette of exactly those colours, 1, 2, 4 or 8 bits an index (the fewest the count
// allows); a richer one as 8-bit RGB. A band of screen content (most pixels repeat the one
// on the left or above) is written unfiltered and deflated by ScreenDeflate; a photo-like
// band of RGB gets the Paeth filter and zlib. False when out of memory. With `rows`, the
// filtered rows and the bands' working memory are in that block, which keeps them for
// the next picture. With `workers`, there is a band for each processor the process may
// run on, else one band; `bands` above 0 sets the count instead. Either way at most
// BandWorkers::maxThreads + 1, and no band has fewer than 16 rows. Without workers every
// band runs on this thread.
#pragma once
#include <cstdint>

#include "output/EncodedBytes.h"

class BandWorkers;

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out, KeptBlock* rows = nullptr,
               BandWorkers* workers = nullptr, int bands = 0);
