// PNG from 0x00RRGGBB pixels (top row first), as one zlib stream written in pieces on
// several threads. A picture of at most 256 distinct colours is written with a palette of
// exactly those colours, 1, 2, 4 or 8 bits an index (the fewest the count allows); a
// richer one as 8-bit RGB. The pieces are runs of rows cut by the picture's content alone:
// screen content (most pixels repeat the one on the left or above) is written unfiltered
// and deflated by ScreenDeflate; photo-like RGB rows each get the filter that suits them
// and zlib. The file is the same whatever the number of threads. False when out of
// memory. With `rows`, the filtered rows and the pieces' working memory are in that block,
// which keeps them for the next picture. With `workers`, the pieces are shared by a thread
// for each processor the process may run on (`threads` above 0 sets the count instead, at
// most BandWorkers::maxThreads + 1); without, they are all written on this thread.
#pragma once
#include <cstdint>

#include "output/EncodedBytes.h"

class BandWorkers;

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out, KeptBlock* rows = nullptr,
               BandWorkers* workers = nullptr, int threads = 0);
