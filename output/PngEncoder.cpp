#include "output/PngEncoder.h"

#include "output/BandWorkers.h"
#include "output/ScreenDeflate.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <new>

// SSE2 is part of every x86-64 processor; other builds keep the plain loops.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define GC_SSE2 1
#include <emmintrin.h>
#endif

namespace {

const int maxThreads = BandWorkers::maxThreads + 1;
const int fullLevel = 6;
const int maxPaletteColours = 256;
const uint32_t noColour = 0xFFFFFFFFu;  // pixels have a top byte of 0

// The distinct colours of some pixels, in an open-addressed table far larger than the
// 256 it may hold, each with a byte of its own (its palette index, once there is one).
struct ColourSet {
    static const unsigned slots = 1024;
    uint32_t keys[slots];
    unsigned char values[slots];
    uint32_t colours[maxPaletteColours];  // in the order they were added
    int count;

    void Clear() {
        std::memset(keys, 0xFF, sizeof keys);
        count = 0;
    }
    unsigned Slot(uint32_t colour) const {
        unsigned slot = (colour * 2654435761u) >> 22;
        while (keys[slot] != colour && keys[slot] != noColour) slot = (slot + 1) & (slots - 1);
        return slot;
    }
    // False for a colour beyond the 256th, which is not added.
    bool Add(uint32_t colour) {
        const unsigned slot = Slot(colour);
        if (keys[slot] == colour) return true;
        if (count == maxPaletteColours) return false;
        keys[slot] = colour;
        values[slot] = static_cast<unsigned char>(count);
        colours[count++] = colour;
        return true;
    }
    unsigned char ValueOf(uint32_t colour) const { return values[Slot(colour)]; }
};

// How the rows of the picture are written: 8-bit RGB, or indices into a palette of the
// picture's own colours (at most 256) packed `bits` to a byte.
struct RowFormat {
    bool indexed;
    int bits;  // bits per index: 1, 2, 4 or 8
    const ColourSet* palette;  // indexed: each colour's index
    size_t RowBytes(int width) const {
        return 1 + (indexed ? (size_t(width) * size_t(bits) + 7) / 8 : 3 * size_t(width));
    }
    // The distance to the same channel of the pixel on the left, in the rows' bytes.
    size_t PixelBytes() const { return indexed ? 1 : 3; }
};

// zlib's memory for one stream (window bits 15, memory level 8: 256 KB and its state),
// carved from the band's part of the picture's one working block: blocks of a few
// hundred KB allocated and freed apart stay with the heap after they are freed (under
// Wine up to 9 MB for one picture), where a single large block goes back to the system.
// What the carved part cannot hold comes from the encoders' allocation function. Every
// stream is set up and ended on the calling thread; the bands' threads only run deflate,
// which allocates nothing.
const size_t zlibMemory = (size_t(1) << 18) + 16384;

struct Arena {
    unsigned char* start;
    unsigned char* next;
    unsigned char* end;
    AllocateFunction allocate;
};

voidpf StreamAllocate(voidpf opaque, uInt items, uInt size) {
    auto* a = static_cast<Arena*>(opaque);
    const size_t bytes = (size_t(items) * size + 63) & ~size_t(63);
    if (bytes > size_t(a->end - a->next)) return a->allocate(bytes);
    void* block = a->next;
    a->next += bytes;
    return block;
}

void StreamFree(voidpf opaque, voidpf block) {
    const auto* a = static_cast<Arena*>(opaque);
    if (block < static_cast<void*>(a->start) || block >= static_cast<void*>(a->end)) std::free(block);
}

// Sizes within the working block stay 64-byte aligned.
size_t Aligned(size_t bytes) {
    return (bytes + 63) & ~size_t(63);
}

inline unsigned char Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// How the picture is cut is decided by its pixels alone, so that the file is the same
// whatever the number of threads: strips of a few rows are told apart as screen content
// (most pixels repeat the one on the left or above) or photo-like, and runs of strips of
// one kind make a piece, up to a size that keeps every thread busy. The threads only take
// the pieces in turn.
const int stripRows = 8;
// A run of fewer strips than this joins the piece before it: a piece boundary costs a new
// block's code tables, more than a few rows written the other way.
const int minRunStrips = 3;
// At most this many bytes of filtered rows a piece: some 44 rows of a 1920-pixel RGB
// screen. A byte of palette indices takes the deflate more than twice as long as one of
// RGB rows (it is a whole pixel): their pieces are smaller, 80 rows of such a screen.
const size_t maxPieceBytes = size_t(1) << 18;
const size_t maxPalettePieceBytes = 160 * 1024;
// The colours are counted in at most this many chunks of strips.
const int maxCountChunks = 32;
// Photo-like rows are written by run-length matching or by zlib's lazy matching of
// strings of six bytes and more (shorter ones cost more than their literals on filtered
// photographs), with a short search: four candidates a string find nearly all that
// sixteen do, in two thirds of the time.
const int matchLevel = 4;
const int matchGood = 4, matchLazy = 4, matchNice = 16, matchChain = 4;
// Which of the two suits a piece, its first rows tell; the stream that wins goes on
// with the rest.
const int sampleRows = 4;

// What Huffman codes alone would make of the bytes, from their frequencies: the bound
// that deflate's codes for the whole piece come close to.
size_t HuffmanEstimate(const unsigned char* data, size_t n) {
    // Four tables, so that a run of one byte does not wait on its own count.
    uint32_t counts[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < n; ++i) ++counts[0][data[i]];
    double bits = 0;
    for (int b = 0; b < 256; ++b) {
        const uint32_t c = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
        if (c) bits -= double(c) * std::log2(double(c) / double(n));
    }
    return size_t(bits / 8);
}

// One chunk of strips for the colour count, which also tells the kind of each strip.
struct CountChunk {
    const uint32_t* pixels;
    int width, height;
    int firstStrip, strips;
    unsigned char* repeated;  // per strip: 0 to 255, the share of pixels that repeat
    ColourSet colours;
    std::atomic<bool>* tooManyColours;  // shared by the chunks: counting can stop
    std::atomic<int>* next;  // the next chunk to take
    CountChunk* all;
    int count;

    // The share of pixels in the strip that repeat the one on the left or above, as its
    // second and fifth rows tell (one odd, one even: a picture scaled up by two repeats
    // every other row).
    unsigned char Repeated(int strip) const {
        size_t repeatedPixels = 0, seen = 0;
        const int first = strip * stripRows, last = std::min(first + stripRows, height);
        const int sampled[2] = {std::min(first + 1, last - 1), first + 4};
        for (int k = 0; k < 2 && (k == 0 || sampled[1] < last); ++k) {
            const int y = sampled[k];
            const uint32_t* row = pixels + size_t(y) * size_t(width);
            const uint32_t* up = y > 0 ? row - width : nullptr;
            for (int x = 1; x < width; ++x) repeatedPixels += row[x] == row[x - 1] || (up && row[x] == up[x]);
            seen += size_t(width);
        }
        return static_cast<unsigned char>(repeatedPixels * 255 / seen);
    }

    void Count() {
        for (int s = firstStrip; s < firstStrip + strips; ++s) repeated[s] = Repeated(s);
        colours.Clear();
        uint32_t previous = noColour;
        const int lastRow = std::min((firstStrip + strips) * stripRows, height);
        for (int y = firstStrip * stripRows; y < lastRow; ++y) {
            if (tooManyColours->load(std::memory_order_relaxed)) return;
            const uint32_t* row = pixels + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                if (p == previous) continue;
                previous = p;
                if (!colours.Add(p)) {
                    tooManyColours->store(true, std::memory_order_relaxed);
                    return;
                }
            }
        }
    }

    static void Task(void* first) {
        auto* chunk = static_cast<CountChunk*>(first);
        for (int i; (i = chunk->next->fetch_add(1)) < chunk->count;) chunk->all[i].Count();
    }
};

// Screen content goes unfiltered to the deflate made for it; photo-like rows get the
// filter that suits each of them and zlib.
enum PieceKind { screenPiece, photoPiece, noisePiece };

struct Piece {
    int firstRow, rows;
    PieceKind kind;
    unsigned char* output;
    size_t capacity;
    size_t outputSize;
    uLong adler;
    bool ok;
    std::atomic<bool> filtered;
};

struct Worker;

// What every thread shares while it writes pieces.
struct Job {
    const uint32_t* pixels;
    int width, height;
    unsigned char* filtered;  // the whole image's filtered rows
    size_t rowBytes;
    RowFormat format;
    Piece* pieces;
    int count;
    std::atomic<int> next;  // the next piece to take
};

// One thread's tools: two zlib streams (a photo-like piece's trial runs both), the screen
// deflate's tables, room for a second attempt at a piece and for the candidate rows of
// the filters.
struct Worker {
    Job* job;
    Arena zlibArena;
    z_stream stream;
    bool streamReady;
    Arena matchingArena;
    z_stream matching;  // the lazy matching of photo-like rows, beside `stream`'s runs
    bool matchingReady;
    void* screenMemory;
    unsigned char* scratch;
    size_t scratchCapacity;
    unsigned char* candidates;  // four rows, one per filter, and the raw bytes of two rows
    const unsigned char* zeroRow;  // the row above the first

    // Unfiltered rows of palette indices, `bits` each, the leftmost pixel in the high bits.
    void WriteIndexRow(int y, unsigned char* out) const {
        const ColourSet& palette = *job->format.palette;
        const int bits = job->format.bits;
        const uint32_t* row = job->pixels + size_t(y) * size_t(job->width);
        *out++ = 0;  // None
        uint32_t previous = noColour;
        unsigned index = 0, byte = 0;
        int filled = 0;
        for (int x = 0; x < job->width; ++x) {
            if (row[x] != previous) {
                previous = row[x];
                index = palette.ValueOf(previous);
            }
            if (bits == 8) {
                *out++ = static_cast<unsigned char>(index);
                continue;
            }
            byte = (byte << bits) | index;
            filled += bits;
            if (filled == 8) {
                *out++ = static_cast<unsigned char>(byte);
                byte = 0;
                filled = 0;
            }
        }
        if (filled) *out = static_cast<unsigned char>(byte << (8 - filled));
    }

    void RawRow(int y, unsigned char* out) const {
        const uint32_t* row = job->pixels + size_t(y) * size_t(job->width);
        const int width = job->width;
        // Four bytes a pixel, each store overlapping the next: the row's buffer has a byte
        // to spare after its last pixel.
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t rgb = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
            std::memcpy(out, &rgb, 4);
            out += 3;
        }
    }

    // Bytes from..to of the four filtered rows and the rows' sums (read as signed), one
    // byte at a time.
    static void FilterBytes(const unsigned char* raw, const unsigned char* up, size_t from, size_t to,
                            unsigned char* const* rows, uint32_t* sums) {
        for (size_t i = from; i < to; ++i) {
            const int a = i >= 3 ? raw[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0, x = raw[i];
            const unsigned char filtered[5] = {
                static_cast<unsigned char>(x), static_cast<unsigned char>(x - a), static_cast<unsigned char>(x - b),
                static_cast<unsigned char>(x - ((a + b) >> 1)), static_cast<unsigned char>(x - Paeth(a, b, c))};
            for (int f = 0; f < 5; ++f) {
                if (f) rows[f][i] = filtered[f];
                sums[f] += uint32_t(std::abs(int(static_cast<signed char>(filtered[f]))));
            }
        }
    }

#if GC_SSE2
    // Sixteen bytes under every filter at once. Paeth's distances need nine bits: they are
    // taken eight bytes at a time in sixteen-bit lanes.
    static __m128i PaethPredictor(__m128i a, __m128i b, __m128i c) {
        const __m128i zero = _mm_setzero_si128();
        __m128i halves[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i a16 = h ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
            const __m128i b16 = h ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
            const __m128i c16 = h ? _mm_unpackhi_epi8(c, zero) : _mm_unpacklo_epi8(c, zero);
            const __m128i bc = _mm_sub_epi16(b16, c16), ac = _mm_sub_epi16(a16, c16), abc = _mm_add_epi16(bc, ac);
            const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
            const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
            const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
            const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
            // a where its distance is the least; else b where its is; else c.
            const __m128i takeA = _mm_cmpeq_epi16(pa, least), takeB = _mm_cmpeq_epi16(pb, least);
            const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b16), _mm_andnot_si128(takeB, c16));
            halves[h] = _mm_or_si128(_mm_and_si128(takeA, a16), _mm_andnot_si128(takeA, bOrC));
        }
        return _mm_packus_epi16(halves[0], halves[1]);
    }

    // |v| of each byte read as signed is the lesser of v and 256 - v; the sums of eight.
    static __m128i AbsoluteSums(__m128i v) {
        const __m128i zero = _mm_setzero_si128();
        return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
    }
#endif

    // The row under each of the five filters, and the one whose bytes, read as signed,
    // add up to the least: libpng's choice, which finds the filter that leaves deflate
    // the most zeros and small differences. Every filter reads only the raw rows, so all
    // five are taken in one pass.
    void WriteFilteredRow(const unsigned char* raw, const unsigned char* up, unsigned char* out) const {
        const size_t n = job->rowBytes - 1;
        if (!up) up = zeroRow;
        unsigned char* rows[5] = {const_cast<unsigned char*>(raw), candidates, candidates + job->rowBytes,
                                  candidates + 2 * job->rowBytes, candidates + 3 * job->rowBytes};
        uint32_t sums[5] = {};
        size_t i = 0;
#if GC_SSE2
        __m128i totals[5];
        for (__m128i& t : totals) t = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
            // Nothing is on the left of the first pixel: zeros shifted in.
            const __m128i a = i ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i - 3)) : _mm_slli_si128(x, 3);
            const __m128i c = i ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i - 3)) : _mm_slli_si128(b, 3);
            // The mean rounded down: the rounded-up one less the odd bit.
            const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
            const __m128i filtered[5] = {x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, mean),
                                         _mm_sub_epi8(x, PaethPredictor(a, b, c))};
            for (int f = 0; f < 5; ++f) {
                if (f) _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[f] + i), filtered[f]);
                totals[f] = _mm_add_epi64(totals[f], AbsoluteSums(filtered[f]));
            }
        }
        for (int f = 0; f < 5; ++f) {
            sums[f] = uint32_t(_mm_cvtsi128_si32(totals[f])) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(totals[f], 8)));
        }
#endif
        FilterBytes(raw, up, i, n, rows, sums);
        int best = 0;
        for (int f = 1; f < 5; ++f) {
            if (sums[f] < sums[best]) best = f;
        }
        out[0] = static_cast<unsigned char>(best);
        std::memcpy(out + 1, rows[best], n);
    }

    // A row of screen content (seven pixels in eight repeat the one on the left or above)
    // stays unfiltered: the screen deflate finds the rows above and the glyphs drawn
    // before in the pixels themselves.
    bool MostlyRepeated(int y) const {
        const uint32_t* row = job->pixels + size_t(y) * size_t(job->width);
        const uint32_t* up = y > 0 ? row - job->width : row - 1;  // the first row: the left pixel twice
        const int width = job->width;
        int repeated = 0, x = 1;
#if GC_SSE2
        __m128i counts = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
            const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x));
            counts = _mm_sub_epi32(counts, _mm_or_si128(_mm_cmpeq_epi32(p, left), _mm_cmpeq_epi32(p, above)));
        }
        counts = _mm_add_epi32(counts, _mm_srli_si128(counts, 8));
        counts = _mm_add_epi32(counts, _mm_srli_si128(counts, 4));
        repeated = _mm_cvtsi128_si32(counts);
#endif
        for (; x < width; ++x) repeated += row[x] == row[x - 1] || row[x] == up[x];
        return int64_t(repeated) * 8 >= int64_t(width) * 7;
    }

    void Filter(const Piece& piece) const {
        unsigned char* raw[2] = {candidates + 4 * job->rowBytes, candidates + 5 * job->rowBytes};
        if (!job->format.indexed && piece.firstRow > 0) {
            RawRow(piece.firstRow - 1, raw[(piece.firstRow - 1) & 1]);
        }
        for (int y = piece.firstRow; y < piece.firstRow + piece.rows; ++y) {
            unsigned char* out = job->filtered + job->rowBytes * size_t(y);
            // Palette indices stay unfiltered: a difference of two indices means nothing.
            if (job->format.indexed) {
                WriteIndexRow(y, out);
            } else {
                unsigned char* current = raw[y & 1];
                RawRow(y, current);
                if (MostlyRepeated(y)) {
                    out[0] = 0;  // None
                    std::memcpy(out + 1, current, job->rowBytes - 1);
                } else {
                    WriteFilteredRow(current, y > 0 ? raw[(y + 1) & 1] : nullptr, out);
                }
            }
        }
    }

    // zlib's streams are made when a piece first needs one: screen content never does.
    bool Made(z_stream* z) {
        bool& made = z == &stream ? streamReady : matchingReady;
        if (!made) {
            made = z == &stream ? deflateInit2(z, fullLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK
                                : deflateInit2(z, matchLevel, Z_DEFLATED, -15, 8, Z_FILTERED) == Z_OK;
        }
        return made;
    }

    // Readies `z` for the piece with the strategy and level given; the preceding 32 KB of
    // filtered rows serve as its dictionary. Run-length matching looks back one byte and
    // Huffman codes alone not at all: zlib would only spend its time hashing the rest.
    bool Start(z_stream* z, const Piece& piece, int level, int strategy) {
        if (!Made(z) || deflateReset(z) != Z_OK || deflateParams(z, level, strategy) != Z_OK) return false;
        // The reset took the search back to the level's own.
        if (z == &matching && deflateTune(z, matchGood, matchLazy, matchNice, matchChain) != Z_OK) return false;
        const unsigned char* start = job->filtered + job->rowBytes * size_t(piece.firstRow);
        const size_t before = size_t(start - job->filtered);
        const size_t reach = strategy == Z_RLE ? 1 : strategy == Z_HUFFMAN_ONLY ? 0 : 32768;
        const size_t dictionary = before < reach ? before : reach;
        return !dictionary || deflateSetDictionary(z, start - dictionary, uInt(dictionary)) == Z_OK;
    }

    // Deflates the piece's rows `from` to `to` into `out` after the `*size` bytes there.
    // The piece's last rows end the stream if the piece is the last; any other rows end
    // on a byte boundary without ending it.
    bool Feed(z_stream* z, const Piece& piece, int from, int to, unsigned char* out, size_t capacity,
              size_t* size) const {
        const bool last = to == piece.rows && &piece == &job->pieces[job->count - 1];
        z->next_in = const_cast<unsigned char*>(job->filtered + job->rowBytes * size_t(piece.firstRow + from));
        z->avail_in = uInt(job->rowBytes * size_t(to - from));
        z->next_out = out + *size;
        z->avail_out = uInt(capacity - *size);
        const int result = deflate(z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (last ? result != Z_STREAM_END : (result != Z_OK || z->avail_in != 0)) return false;
        *size = capacity - z->avail_out;
        return true;
    }

    // One deflate of the whole piece into `out`.
    bool Compress(const Piece& piece, unsigned char* out, size_t capacity, int level, int strategy, size_t* size) {
        *size = 0;
        return Start(&stream, piece, level, strategy) && Feed(&stream, piece, 0, piece.rows, out, capacity, size);
    }

    // Photo-like rows (gradients, pictures) give string matching little to find and much
    // time to spend. Run-length matching or lazy matching of long strings, as a trial of
    // both on the piece's first rows says: run-length wins on a photograph's fine grain
    // (lazy matching is some 5% larger there and takes twice the time), lazy matching on
    // pictures that were scaled or have smooth parts (up to a third smaller). Where more
    // than half the pixels repeat, Huffman codes alone too when the bytes' frequencies say
    // they would come out smaller; the smaller stream is kept. Screen rows go to the
    // deflate made for them, and to zlib's full level only if that would not fit.
    bool Deflate(Piece& piece) {
        const size_t bytes = job->rowBytes * size_t(piece.rows);
        const size_t start = job->rowBytes * size_t(piece.firstRow);
        const unsigned char* data = job->filtered + start;
        piece.adler = adler32(adler32(0, Z_NULL, 0), data, uInt(bytes));
        const bool last = &piece == &job->pieces[job->count - 1];
        if (piece.kind == screenPiece) {
            if (ScreenDeflate(job->filtered, start, start + bytes, job->format.PixelBytes(), job->rowBytes, last,
                              job->format.indexed, screenMemory, piece.output, piece.capacity, &piece.outputSize)) {
                return true;
            }
            return Compress(piece, piece.output, piece.capacity, fullLevel, Z_DEFAULT_STRATEGY, &piece.outputSize);
        }
        const int sample = std::min(sampleRows, piece.rows);
        size_t runs = 0, matched = 0;
        if (!Start(&stream, piece, fullLevel, Z_RLE) || !Start(&matching, piece, matchLevel, Z_FILTERED) ||
            !Feed(&stream, piece, 0, sample, piece.output, piece.capacity, &runs) ||
            !Feed(&matching, piece, 0, sample, scratch, scratchCapacity, &matched)) {
            return false;
        }
        // A near tie goes to matching: run-length leads by a few tenths of a percent at
        // most where the sample is that close, matching by up to a tenth (the sample's rows
        // may be text above a picture).
        if (matched * 100 < runs * 101) {
            if (!Feed(&matching, piece, sample, piece.rows, scratch, scratchCapacity, &matched)) return false;
            std::memcpy(piece.output, scratch, matched);
            piece.outputSize = matched;
        } else {
            if (!Feed(&stream, piece, sample, piece.rows, piece.output, piece.capacity, &runs)) return false;
            piece.outputSize = runs;
        }
        if (piece.kind == noisePiece) return true;
        size_t other = 0;
        if (HuffmanEstimate(data, bytes) < piece.outputSize &&
            Compress(piece, scratch, scratchCapacity, fullLevel, Z_HUFFMAN_ONLY, &other) && other < piece.outputSize) {
            std::memcpy(piece.output, scratch, other);
            piece.outputSize = other;
        }
        return true;
    }

    // Takes pieces in turn: filters one, then deflates it once the pieces before it whose
    // rows its window may reach back into are filtered too. Those were taken earlier and
    // are being filtered, so the wait is short and is spent yielding.
    void Run() {
        for (int i; (i = job->next.fetch_add(1)) < job->count;) {
            Piece& piece = job->pieces[i];
            Filter(piece);
            piece.filtered.store(true, std::memory_order_release);
            const size_t start = job->rowBytes * size_t(piece.firstRow);
            for (int j = i - 1; j >= 0; --j) {
                while (!job->pieces[j].filtered.load(std::memory_order_acquire)) SwitchToThread();
                if (job->rowBytes * size_t(job->pieces[j].firstRow) + 32768 <= start) break;
            }
            piece.ok = Deflate(piece);
        }
    }

    static void Task(void* self) { static_cast<Worker*>(self)->Run(); }
};

// Runs a task on `count` arguments: with workers, the first on this thread and the others
// beside it; without, all of them here in order.
void RunTasks(BandWorkers::Task task, void* const* arguments, int count, BandWorkers* workers) {
    if (workers) {
        workers->Run(task, arguments, count);
    } else {
        for (int i = 0; i < count; ++i) task(arguments[i]);
    }
}

// The palette of the whole picture from the chunks' colours, in order of colour value;
// false when the chunks hold more than 256 between them.
bool MergeColours(const CountChunk* chunks, int count, ColourSet* palette) {
    palette->Clear();
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < chunks[i].colours.count; ++k) {
            if (!palette->Add(chunks[i].colours.colours[k])) return false;
        }
    }
    std::sort(palette->colours, palette->colours + palette->count);
    for (int k = 0; k < palette->count; ++k) {
        palette->values[palette->Slot(palette->colours[k])] = static_cast<unsigned char>(k);
    }
    return true;
}

// The fewest bits per index that the palette allows.
int IndexBits(int colours) {
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// A strip is screen content when three quarters of its pixels repeat one beside them.
bool IsScreen(unsigned char repeated) {
    return repeated >= 192;
}

// The pieces from the strips' kinds: a short run of one kind joins the run before it,
// and a long one is cut at the size limit. Returns the count.
int CutPieces(const unsigned char* repeated, int strips, int height, size_t rowBytes, size_t pieceBytes,
              Piece* pieces) {
    int stripsAPiece = int(pieceBytes / rowBytes) / stripRows;
    if (stripsAPiece < 1) stripsAPiece = 1;
    int count = 0;
    bool kindBefore = false;
    for (int s = 0; s < strips;) {
        bool screen = IsScreen(repeated[s]);
        int run = 1;
        while (s + run < strips && IsScreen(repeated[s + run]) == screen) ++run;
        if (s > 0 && run < minRunStrips) screen = kindBefore;
        Piece* open = count ? &pieces[count - 1] : nullptr;
        for (int k = 0; k < run; ++k) {
            const int strip = s + k;
            const bool joins = open && (open->kind == screenPiece) == screen &&
                               open->firstRow + open->rows == strip * stripRows &&
                               open->rows < stripsAPiece * stripRows;
            if (!joins) {
                open = &pieces[count++];
                open->firstRow = strip * stripRows;
                open->rows = 0;
                open->kind = screen ? screenPiece : photoPiece;
                open->adler = 0;  // used below as the sum of the strips' shares
            }
            open->rows += std::min(stripRows, height - strip * stripRows);
            open->adler += repeated[strip];
        }
        kindBefore = screen;
        s += run;
    }
    // Fewer than half the pixels of a photo-like piece repeat: noise.
    for (int i = 0; i < count; ++i) {
        Piece& p = pieces[i];
        const uLong strips = uLong((p.rows + stripRows - 1) / stripRows);
        if (p.kind == photoPiece && p.adler < strips * 128) p.kind = noisePiece;
        p.adler = 0;
        p.ok = false;
        p.outputSize = 0;
        p.filtered.store(false, std::memory_order_relaxed);
    }
    return count;
}

void PutBig32(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

// A chunk: length, type, data in pieces, CRC of type and data.
bool AppendChunk(EncodedBytes* out, const char* type, const unsigned char* const* pieces, const size_t* sizes,
                 int count) {
    size_t length = 0;
    for (int i = 0; i < count; ++i) length += sizes[i];
    if (length > 0x7FFFFFFFu) return false;
    unsigned char head[8];
    PutBig32(head, uint32_t(length));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(crc32(0, Z_NULL, 0), head + 4, 4);
    if (!out->Append(head, 8)) return false;
    for (int i = 0; i < count; ++i) {
        if (!out->Append(pieces[i], sizes[i])) return false;
        crc = crc32(crc, pieces[i], uInt(sizes[i]));
    }
    unsigned char tail[4];
    PutBig32(tail, uint32_t(crc));
    return out->Append(tail, 4);
}

// The zlib stream as IDAT chunks of at most 1 GB each: its header, the pieces in order,
// the checksum of all filtered rows.
bool AppendImageData(EncodedBytes* out, const Piece* pieces, int count, size_t rowBytes) {
    static const unsigned char streamHeader[2] = {0x78, 0x9C};
    uLong adler = adler32(0, Z_NULL, 0);
    size_t total = 2 + 4;
    for (int i = 0; i < count; ++i) {
        adler = adler32_combine(adler, pieces[i].adler, z_off_t(rowBytes * size_t(pieces[i].rows)));
        total += pieces[i].outputSize;
    }
    unsigned char trailer[4];
    PutBig32(trailer, uint32_t(adler));
    const size_t chunkLimit = size_t(1) << 30;
    size_t left = 0;  // of the chunk begun
    uLong crc = 0;
    // Each part of the stream in turn: -1 the header, 0 to count-1 the pieces, count the
    // checksum.
    for (int part = -1; part <= count; ++part) {
        const unsigned char* bytes = part < 0 ? streamHeader : part == count ? trailer : pieces[part].output;
        size_t size = part < 0 ? 2 : part == count ? 4 : pieces[part].outputSize;
        while (size) {
            if (!left) {
                left = std::min(total, chunkLimit);
                total -= left;
                unsigned char head[8];
                PutBig32(head, uint32_t(left));
                std::memcpy(head + 4, "IDAT", 4);
                if (!out->Append(head, 8)) return false;
                crc = crc32(crc32(0, Z_NULL, 0), head + 4, 4);
            }
            const size_t n = std::min(size, left);
            if (!out->Append(bytes, n)) return false;
            crc = crc32(crc, bytes, uInt(n));
            bytes += n;
            size -= n;
            left -= n;
            if (!left) {
                unsigned char tail[4];
                PutBig32(tail, uint32_t(crc));
                if (!out->Append(tail, 4)) return false;
            }
        }
    }
    return true;
}

bool Assemble(const Piece* pieces, int count, int width, int height, const RowFormat& format, size_t rowBytes,
              EncodedBytes* out) {
    static const unsigned char signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    unsigned char header[13] = {};
    PutBig32(header, uint32_t(width));
    PutBig32(header + 4, uint32_t(height));
    header[8] = static_cast<unsigned char>(format.indexed ? format.bits : 8);  // bits per channel or index
    header[9] = format.indexed ? 3 : 2;  // palette, or RGB
    const unsigned char* headerPiece = header;
    const size_t headerSize = sizeof header;
    unsigned char palette[3 * maxPaletteColours];
    const size_t paletteSize = format.indexed ? 3 * size_t(format.palette->count) : 0;
    for (int k = 0; format.indexed && k < format.palette->count; ++k) {
        const uint32_t c = format.palette->colours[k];
        palette[3 * k] = static_cast<unsigned char>(c >> 16);
        palette[3 * k + 1] = static_cast<unsigned char>(c >> 8);
        palette[3 * k + 2] = static_cast<unsigned char>(c);
    }
    const unsigned char* palettePiece = palette;
    size_t total = 8 + 25 + 12 + (paletteSize ? paletteSize + 12 : 0) + 6;
    for (int i = 0; i < count; ++i) total += pieces[i].outputSize;
    total += 12 * (total / (size_t(1) << 30) + 1);
    return out->Reserve(total) && out->Append(signature, 8) &&
           AppendChunk(out, "IHDR", &headerPiece, &headerSize, 1) &&
           (!paletteSize || AppendChunk(out, "PLTE", &palettePiece, &paletteSize, 1)) &&
           AppendImageData(out, pieces, count, rowBytes) && AppendChunk(out, "IEND", nullptr, nullptr, 0);
}

// A thread for each processor this process may run on, but one left, where there are
// more than four, for what the save does meanwhile (the counter's write, Wine's server).
int WorkingThreads() {
    DWORD_PTR process = 0, system = 0;
    int count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (; process; process &= process - 1) ++count;
    }
    if (count == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        count = int(info.dwNumberOfProcessors);
    }
    return count > 4 ? count - 1 : count;
}

}  // namespace

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out, KeptBlock* rows,
               BandWorkers* workers, int threadCount) {

    const AllocateFunction allocate = out->Allocator();
    int threads = threadCount > 0 ? threadCount : workers ? WorkingThreads() : 1;
    if (threads > maxThreads) threads = maxThreads;
    if (threads < 1) threads = 1;

    // The plan: the chunks of the colour count, each strip's share of repeated pixels and
    // the pieces (at most one a strip).
    const int strips = (height + stripRows - 1) / stripRows;
    const int chunkCount = std::min(strips, maxCountChunks);
    const size_t planBytes = Aligned(sizeof(CountChunk) * size_t(chunkCount)) + Aligned(sizeof(Piece) * size_t(strips)) +
                             Aligned(size_t(strips));
    auto* plan = static_cast<unsigned char*>(allocate(planBytes));
    if (!plan) return false;
    auto* chunks = reinterpret_cast<CountChunk*>(plan);
    auto* pieces = reinterpret_cast<Piece*>(plan + Aligned(sizeof(CountChunk) * size_t(chunkCount)));
    unsigned char* repeated = plan + planBytes - Aligned(size_t(strips));
    for (int i = 0; i < strips; ++i) new (&pieces[i]) Piece();

    // The colours first: the rows' format depends on all of them.
    std::atomic<bool> tooManyColours(false);
    std::atomic<int> nextChunk(0);
    for (int i = 0; i < chunkCount; ++i) {
        CountChunk& c = chunks[i];
        c.pixels = pixels;
        c.width = width;
        c.height = height;
        c.firstStrip = int(int64_t(strips) * i / chunkCount);
        c.strips = int(int64_t(strips) * (i + 1) / chunkCount) - c.firstStrip;
        c.repeated = repeated;
        c.tooManyColours = &tooManyColours;
        c.next = &nextChunk;
        c.all = chunks;
        c.count = chunkCount;
    }
    void* arguments[maxThreads];
    const int countThreads = std::min(threads, chunkCount);
    for (int i = 0; i < countThreads; ++i) arguments[i] = &chunks[0];
    RunTasks(CountChunk::Task, arguments, countThreads, workers);
    ColourSet palette;
    RowFormat format = {false, 8, &palette};
    if (!tooManyColours.load() && MergeColours(chunks, chunkCount, &palette)) {
        format.indexed = true;
        format.bits = IndexBits(palette.count);
    }

    const size_t rowBytes = format.RowBytes(width);
    const int count =
        CutPieces(repeated, strips, height, rowBytes, format.indexed ? maxPalettePieceBytes : maxPieceBytes, pieces);
    if (threads > count) threads = count;

    // One working block: the filtered rows, each piece's output, then each thread's
    // tools. Room for an output: the worst case of either deflate, and the flush's bytes.
    const size_t filteredBytes = Aligned(rowBytes * size_t(height));
    size_t workBytes = filteredBytes;
    size_t largest = 0;
    for (int i = 0; i < count; ++i) {
        Piece& p = pieces[i];
        p.capacity = Aligned(deflateBound(Z_NULL, uLong(rowBytes * size_t(p.rows))) + 64);
        largest = std::max(largest, p.capacity);
        workBytes += p.capacity;
    }
    const size_t candidateBytes = Aligned(6 * rowBytes);
    workBytes += size_t(threads) * (largest + Aligned(ScreenDeflateMemory()) + 2 * zlibMemory + candidateBytes) +
                 Aligned(rowBytes);
    auto* work = static_cast<unsigned char*>(rows ? rows->Take(workBytes, allocate) : allocate(workBytes));
    bool ok = work != nullptr;
    Job job;
    job.pixels = pixels;
    job.width = width;
    job.height = height;
    job.filtered = work;
    job.rowBytes = rowBytes;
    job.format = format;
    job.pieces = pieces;
    job.count = count;
    job.next.store(0);
    Worker tools[maxThreads] = {};
    unsigned char* next = work ? work + filteredBytes : nullptr;
    // The row above the first, for the filters: zeros, at the end of the block.
    const unsigned char* zeroRow = nullptr;
    if (work) {
        unsigned char* zeros = work + workBytes - Aligned(rowBytes);
        std::memset(zeros, 0, rowBytes);
        zeroRow = zeros;
    }
    for (int i = 0; ok && i < count; ++i) {
        pieces[i].output = next;
        next += pieces[i].capacity;
    }
    for (int i = 0; ok && i < threads; ++i) {
        Worker& t = tools[i];
        t.job = &job;
        t.scratch = next;
        t.scratchCapacity = largest;
        t.screenMemory = next + largest;
        next += largest + Aligned(ScreenDeflateMemory());
        t.zlibArena = {next, next, next + zlibMemory, allocate};
        next += zlibMemory;
        t.candidates = next;
        next += candidateBytes;
        t.zeroRow = zeroRow;
        t.stream.zalloc = StreamAllocate;
        t.stream.zfree = StreamFree;
        t.stream.opaque = &t.zlibArena;
        t.matchingArena = {next, next, next + zlibMemory, allocate};
        next += zlibMemory;
        t.matching.zalloc = StreamAllocate;
        t.matching.zfree = StreamFree;
        t.matching.opaque = &t.matchingArena;
        arguments[i] = &t;
    }
    if (ok) {
        RunTasks(Worker::Task, arguments, threads, workers);
        for (int i = 0; i < count; ++i) ok = ok && pieces[i].ok;
    }
    if (ok) ok = Assemble(pieces, count, width, height, format, rowBytes, out);

    for (int i = 0; i < threads; ++i) {
        if (tools[i].streamReady) deflateEnd(&tools[i].stream);
        if (tools[i].matchingReady) deflateEnd(&tools[i].matching);
    }
    if (!rows) std::free(work);
    std::free(plan);
    return ok;
}
