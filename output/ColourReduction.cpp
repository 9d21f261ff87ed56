#include "output/ColourReduction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const int histogramBins = 1 << 15;

inline unsigned BinOf(uint32_t colour) {
    return ((colour >> 9) & 0x7C00u) | ((colour >> 6) & 0x03E0u) | ((colour >> 3) & 0x001Fu);
}

inline int Channel(uint32_t colour, int axis) {
    return int((colour >> (16 - 8 * axis)) & 0xFF);
}

// A histogram bin: how many pixels fell in it and the sum of their channels.
struct Bin {
    uint64_t count;
    uint64_t sum[3];
    uint32_t Mean() const {
        uint32_t c = 0;
        for (int a = 0; a < 3; ++a) c = (c << 8) | uint32_t((sum[a] + count / 2) / count);
        return c;
    }
};

// A bin that holds pixels, with the mean colour of its pixels.
struct UsedBin {
    uint32_t mean;
    uint32_t bin;
};

// A box of the median cut: a run of the used bins' list.
struct Box {
    size_t first, last;  // [first, last)
    uint64_t population;
    int longestAxis;
    int range;
};

}  // namespace

IndexedPixels::~IndexedPixels() {
    std::free(indices);
}

bool IndexedPixels::Reduce(const uint32_t* pixels, size_t count) {
    std::free(indices);
    indices = static_cast<unsigned char*>(allocate(count ? count : 1));
    if (!indices) return false;
    if (ReduceExactly(pixels, count)) return true;
    return ReduceByMedianCut(pixels, count);
}

// Collects the distinct colours in an open-addressed table while writing the indices;
// gives up at the 257th colour.
bool IndexedPixels::ReduceExactly(const uint32_t* pixels, size_t count) {
    const unsigned slots = 1024;
    uint32_t keys[slots];
    unsigned char values[slots];
    std::memset(keys, 0xFF, sizeof keys);  // no colour has a top byte of 0xFF
    paletteSize = 0;
    uint32_t last = 0xFFFFFFFFu;
    unsigned char lastIndex = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = pixels[i];
        if (c != last) {
            unsigned slot = (c * 2654435761u) >> 22;
            while (keys[slot] != c && keys[slot] != 0xFFFFFFFFu) slot = (slot + 1) & (slots - 1);
            if (keys[slot] != c) {
                if (paletteSize == 256) return false;
                keys[slot] = c;
                values[slot] = static_cast<unsigned char>(paletteSize);
                palette[paletteSize++] = c;
            }
            last = c;
            lastIndex = values[slot];
        }
        indices[i] = lastIndex;
    }
    exact = true;
    return true;
}

bool IndexedPixels::ReduceByMedianCut(const uint32_t* pixels, size_t count) {
    exact = false;
    auto* bins = static_cast<Bin*>(allocate(sizeof(Bin) * histogramBins));
    auto* used = static_cast<UsedBin*>(allocate(sizeof(UsedBin) * histogramBins));
    auto* nearest = static_cast<unsigned char*>(allocate(histogramBins));
    if (!bins || !used || !nearest) {
        std::free(bins);
        std::free(used);
        std::free(nearest);
        return false;
    }
    std::memset(bins, 0, sizeof(Bin) * histogramBins);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = pixels[i];
        Bin& b = bins[BinOf(c)];
        ++b.count;
        b.sum[0] += (c >> 16) & 0xFF;
        b.sum[1] += (c >> 8) & 0xFF;
        b.sum[2] += c & 0xFF;
    }
    size_t usedCount = 0;
    for (int k = 0; k < histogramBins; ++k) {
        if (bins[k].count) used[usedCount++] = {bins[k].Mean(), uint32_t(k)};
    }

    // The box's extent along each channel, over the means of its bins.
    auto measure = [&](Box& box) {
        int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
        box.population = 0;
        for (size_t k = box.first; k < box.last; ++k) {
            const uint32_t m = used[k].mean;
            box.population += bins[used[k].bin].count;
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], Channel(m, a));
                high[a] = std::max(high[a], Channel(m, a));
            }
        }
        box.longestAxis = 0;
        for (int a = 1; a < 3; ++a) {
            if (high[a] - low[a] > high[box.longestAxis] - low[box.longestAxis]) box.longestAxis = a;
        }
        box.range = high[box.longestAxis] - low[box.longestAxis];
    };

    Box boxes[256];
    int boxCount = 1;
    boxes[0] = {0, usedCount, 0, 0, 0};
    measure(boxes[0]);
    while (boxCount < 256) {
        // Split the box that weighs most: its pixels times its extent.
        int pick = -1;
        double weight = 0;
        for (int b = 0; b < boxCount; ++b) {
            if (boxes[b].last - boxes[b].first < 2 || boxes[b].range == 0) continue;
            const double w = double(boxes[b].population) * boxes[b].range;
            if (w > weight) {
                weight = w;
                pick = b;
            }
        }
        if (pick < 0) break;
        Box& box = boxes[pick];
        const int axis = box.longestAxis;
        std::sort(used + box.first, used + box.last, [axis](const UsedBin& x, const UsedBin& y) {
            return Channel(x.mean, axis) < Channel(y.mean, axis);
        });
        // The weighted median, keeping at least one bin on each side.
        uint64_t half = box.population / 2, seen = 0;
        size_t split = box.first + 1;
        for (size_t k = box.first; k + 1 < box.last; ++k) {
            seen += bins[used[k].bin].count;
            split = k + 1;
            if (seen >= half) break;
        }
        Box upper = {split, box.last, 0, 0, 0};
        box.last = split;
        measure(box);
        measure(upper);
        boxes[boxCount++] = upper;
    }

    // Each entry is the mean of the pixels of its box.
    paletteSize = boxCount;
    for (int b = 0; b < boxCount; ++b) {
        uint64_t n = 0, sum[3] = {0, 0, 0};
        for (size_t k = boxes[b].first; k < boxes[b].last; ++k) {
            const Bin& bin = bins[used[k].bin];
            n += bin.count;
            for (int a = 0; a < 3; ++a) sum[a] += bin.sum[a];
        }
        uint32_t c = 0;
        for (int a = 0; a < 3; ++a) c = (c << 8) | uint32_t(n ? (sum[a] + n / 2) / n : 0);
        palette[b] = c;
    }
    // Each used bin maps to the entry nearest its mean.
    for (size_t k = 0; k < usedCount; ++k) {
        const uint32_t m = used[k].mean;
        int best = 0;
        int bestDistance = 1 << 30;
        for (int e = 0; e < paletteSize; ++e) {
            int d = 0;
            for (int a = 0; a < 3; ++a) {
                const int diff = Channel(m, a) - Channel(palette[e], a);
                d += diff * diff;
            }
            if (d < bestDistance) {
                bestDistance = d;
                best = e;
            }
        }
        nearest[used[k].bin] = static_cast<unsigned char>(best);
    }
    for (size_t i = 0; i < count; ++i) indices[i] = nearest[BinOf(pixels[i])];

    std::free(bins);
    std::free(used);
    std::free(nearest);
    return true;
}
