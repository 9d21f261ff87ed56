#include "output/PngEncoder.h"

#include "output/BandWorkers.h"
#include "output/ScreenDeflate.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const int maxBands = BandWorkers::maxThreads + 1;
const int minBandRows = 16;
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

// One band of rows: filtered into its part of the shared buffer, then deflated.
struct Band {
    const uint32_t* pixels;
    int width;
    int firstRow, rows;
    unsigned char* filtered;  // the whole image's filtered rows
    size_t rowBytes;
    bool last;
    RowFormat format;
    ColourSet colours;  // the band's own, while they are counted
    std::atomic<bool>* tooManyColours;  // shared by the bands: counting can stop

    // Screen content (windows, text, flat panels: most pixels repeat the one on the
    // left or above) goes unfiltered to the deflate made for it; photo-like content is
    // Paeth-filtered for zlib.
    bool screen;
    bool noise;  // fewer than half the pixels repeat: Huffman codes alone at once
    void* screenMemory;
    Arena zlibArena;
    z_stream stream;
    bool streamReady;
    unsigned char* output[2];  // the run-length attempt and the other one
    size_t capacity;
    size_t outputSize[2];
    int kept;  // which output holds the band's stream
    uLong adler;
    bool ok;

    unsigned char* Start() const { return filtered + rowBytes * size_t(firstRow); }
    size_t Bytes() const { return rowBytes * size_t(rows); }

    // How many quarters (0 to 4) of the pixels repeat the one on the left or above, as
    // every fourth row tells.
    int RepeatedQuarters() const {
        size_t repeated = 0, seen = 0;
        for (int y = firstRow; y < firstRow + rows; y += 4) {
            const uint32_t* row = pixels + size_t(y) * size_t(width);
            const uint32_t* up = y > 0 ? row - width : nullptr;
            for (int x = 1; x < width; ++x) repeated += row[x] == row[x - 1] || (up && row[x] == up[x]);
            seen += size_t(width);
        }
        return int(repeated * 4 / seen);
    }

    // The band's distinct colours, up to the 257th, which ends the count for every band.
    void CountColours() {
        colours.Clear();
        uint32_t previous = noColour;
        for (int y = firstRow; y < firstRow + rows; ++y) {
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

    static void CountTask(void* self) { static_cast<Band*>(self)->CountColours(); }

    // Unfiltered rows of palette indices, `bits` each, the leftmost pixel in the high bits.
    void WriteIndexRows() {
        const ColourSet& palette = *format.palette;
        const int bits = format.bits;
        for (int y = firstRow; y < firstRow + rows; ++y) {
            unsigned char* out = filtered + rowBytes * size_t(y);
            const uint32_t* row = pixels + size_t(y) * size_t(width);
            *out++ = 0;  // None
            uint32_t previous = noColour;
            unsigned index = 0, byte = 0;
            int filled = 0;
            for (int x = 0; x < width; ++x) {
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
    }

    void Filter() {
        const int quarters = RepeatedQuarters();
        screen = quarters >= 3;
        noise = quarters < 2;
        // Palette indices stay unfiltered: a difference of two indices means nothing.
        if (format.indexed) {
            WriteIndexRows();
            return;
        }
        for (int y = firstRow; y < firstRow + rows; ++y) {
            unsigned char* out = filtered + rowBytes * size_t(y);
            const uint32_t* row = pixels + size_t(y) * size_t(width);
            if (screen) {
                *out++ = 0;  // None
                for (int x = 0; x < width; ++x) {
                    const uint32_t p = row[x];
                    out[0] = static_cast<unsigned char>(p >> 16);
                    out[1] = static_cast<unsigned char>(p >> 8);
                    out[2] = static_cast<unsigned char>(p);
                    out += 3;
                }
                continue;
            }
            *out++ = 4;  // Paeth
            const uint32_t* up = y > 0 ? row - width : nullptr;
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = x > 0 ? row[x - 1] : 0, b = up ? up[x] : 0, c = up && x > 0 ? up[x - 1] : 0;
                for (int shift = 16; shift >= 0; shift -= 8) {
                    const int left = int((a >> shift) & 0xFF), above = int((b >> shift) & 0xFF),
                              corner = int((c >> shift) & 0xFF);
                    *out++ = static_cast<unsigned char>(int((p >> shift) & 0xFF) - Paeth(left, above, corner));
                }
            }
        }
    }

    // One deflate of the band into output[slot] with the strategy and level given;
    // the preceding 32 KB of filtered rows serve as its dictionary.
    bool Compress(int slot, int level, int strategy) {
        if (deflateReset(&stream) != Z_OK || deflateParams(&stream, level, strategy) != Z_OK) return false;
        const unsigned char* start = Start();
        const size_t before = size_t(start - filtered);
        const size_t dictionary = before < 32768 ? before : 32768;
        if (dictionary && deflateSetDictionary(&stream, start - dictionary, uInt(dictionary)) != Z_OK) return false;
        stream.next_in = const_cast<unsigned char*>(start);
        stream.avail_in = uInt(Bytes());
        stream.next_out = output[slot];
        stream.avail_out = uInt(capacity);
        // A band that is not the last ends on a byte boundary without ending the stream.
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (last ? result != Z_STREAM_END : (result != Z_OK || stream.avail_in != 0)) return false;
        outputSize[slot] = capacity - stream.avail_out;
        return true;
    }

    // Photo-like rows (gradients, noise) give string matching little to find and much
    // time to spend: run-length deflate first, then Huffman codes alone, which suit
    // noise best. Rows the runs already shrank well get the full level, which is quick
    // there. The smaller stream is kept. Where fewer than half the pixels repeat, runs
    // lose to the codes alone and are not tried. Screen rows go to the deflate made for
    // them, and to zlib's full level only if that would not fit.
    void Deflate() {
        adler = adler32(adler32(0, Z_NULL, 0), Start(), uInt(Bytes()));
        kept = 0;
        if (screen) {
            const size_t start = size_t(Start() - filtered);
            ok = ScreenDeflate(filtered, start, start + Bytes(), format.PixelBytes(), rowBytes, last, format.indexed,
                               screenMemory, output[0], capacity, &outputSize[0]);
            if (!ok) ok = Compress(0, fullLevel, Z_DEFAULT_STRATEGY);
            return;
        }
        if (noise) {
            ok = Compress(0, fullLevel, Z_HUFFMAN_ONLY);
            return;
        }
        ok = Compress(0, fullLevel, Z_RLE);
        if (!ok) return;
        const bool compressible = outputSize[0] < Bytes() / 8;
        if (Compress(1, fullLevel, compressible ? Z_DEFAULT_STRATEGY : Z_HUFFMAN_ONLY)) {
            kept = outputSize[1] < outputSize[0] ? 1 : 0;
        }
    }

    // Filters the band, then deflates it once the bands before it, whose rows its
    // window may reach back into, are filtered too. The wait is short (all bands start
    // together and filter in well under a millisecond) and is spent yielding.
    std::atomic<bool>* filteredFlags;  // one per band, in band order
    int index;

    void Run() {
        Filter();
        filteredFlags[index].store(true, std::memory_order_release);
        for (int i = 0; i < index; ++i) {
            while (!filteredFlags[i].load(std::memory_order_acquire)) SwitchToThread();
        }
        Deflate();
    }

    static void Task(void* self) { static_cast<Band*>(self)->Run(); }
};

// Runs a task of every band: with workers, the first on this thread and the others
// beside it; without, all of them here in order.
void RunTask(BandWorkers::Task task, Band* bands, int count, BandWorkers* workers) {
    void* arguments[maxBands];
    for (int i = 0; i < count; ++i) arguments[i] = &bands[i];
    if (workers) {
        workers->Run(task, arguments, count);
    } else {
        for (int i = 0; i < count; ++i) task(arguments[i]);
    }
}

// The palette of the whole picture from the bands' colours, in order of colour value;
// false when the bands hold more than 256 between them.
bool MergeColours(const Band* bands, int count, ColourSet* palette) {
    palette->Clear();
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < bands[i].colours.count; ++k) {
            if (!palette->Add(bands[i].colours.colours[k])) return false;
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

// Runs every band: with workers, the first on this thread and the others beside it;
// without, all of them here in order.
void RunBands(Band* bands, int count, BandWorkers* workers) {
    std::atomic<bool> filtered[maxBands];
    void* arguments[maxBands];
    for (int i = 0; i < count; ++i) {
        filtered[i].store(false, std::memory_order_relaxed);
        bands[i].filteredFlags = filtered;
        bands[i].index = i;
        arguments[i] = &bands[i];
    }
    if (workers) {
        workers->Run(Band::Task, arguments, count);
    } else {
        for (int i = 0; i < count; ++i) bands[i].Run();
    }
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

bool Assemble(const Band* bands, int count, int width, int height, const RowFormat& format, EncodedBytes* out) {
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
    size_t total = 8 + 25 + 12 + (paletteSize ? paletteSize + 12 : 0);
    for (int i = 0; i < count; ++i) total += bands[i].outputSize[bands[i].kept] + 12;
    if (!out->Reserve(total + 6) || !out->Append(signature, 8) ||
        !AppendChunk(out, "IHDR", &headerPiece, &headerSize, 1) ||
        (paletteSize && !AppendChunk(out, "PLTE", &palettePiece, &paletteSize, 1))) {
        return false;
    }
    // One zlib stream across the IDAT chunks, one chunk per band: the stream's header
    // before the first band, the checksum of all filtered rows after the last.
    static const unsigned char streamHeader[2] = {0x78, 0x9C};
    uLong adler = adler32(0, Z_NULL, 0);
    for (int i = 0; i < count; ++i) adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].Bytes()));
    unsigned char trailer[4];
    PutBig32(trailer, uint32_t(adler));
    for (int i = 0; i < count; ++i) {
        const unsigned char* pieces[3];
        size_t sizes[3];
        int n = 0;
        if (i == 0) {
            pieces[n] = streamHeader;
            sizes[n++] = 2;
        }
        pieces[n] = bands[i].output[bands[i].kept];
        sizes[n++] = bands[i].outputSize[bands[i].kept];
        if (i == count - 1) {
            pieces[n] = trailer;
            sizes[n++] = 4;
        }
        if (!AppendChunk(out, "IDAT", pieces, sizes, n)) return false;
    }
    return AppendChunk(out, "IEND", nullptr, nullptr, 0);
}

// The processors this process may run on: one band for each.
int Processors() {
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
    return count;
}

}  // namespace

bool EncodePng(const uint32_t* pixels, int width, int height, EncodedBytes* out, KeptBlock* rows,
               BandWorkers* workers, int bandCount) {
    const AllocateFunction allocate = out->Allocator();
    int count = bandCount > 0 ? bandCount : workers ? Processors() : 1;
    if (count > maxBands) count = maxBands;
    if (count > height / minBandRows) count = height / minBandRows;
    if (count < 1) count = 1;

    // Bands and their colours first: the rows' format depends on all of them.
    Band bands[maxBands] = {};
    std::atomic<bool> tooManyColours(false);
    const int bandRows = (height + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        Band& b = bands[i];
        b.pixels = pixels;
        b.width = width;
        b.firstRow = i * bandRows;
        b.rows = i == count - 1 ? height - b.firstRow : bandRows;
        b.last = i == count - 1;
        b.tooManyColours = &tooManyColours;
    }
    RunTask(Band::CountTask, bands, count, workers);
    ColourSet palette;
    RowFormat format = {false, 8, &palette};
    if (!tooManyColours.load() && MergeColours(bands, count, &palette)) {
        format.indexed = true;
        format.bits = IndexBits(palette.count);
    }

    // One working block: the filtered rows, then each band's two outputs, the screen
    // deflate's tables and zlib's memory. Room for the outputs: the worst case of either
    // strategy, and the flush's few bytes.
    const size_t rowBytes = format.RowBytes(width);
    const size_t filteredBytes = Aligned(rowBytes * size_t(height));
    size_t workBytes = filteredBytes;
    for (int i = 0; i < count; ++i) {
        Band& b = bands[i];
        b.rowBytes = rowBytes;
        b.capacity = Aligned(deflateBound(Z_NULL, uLong(b.Bytes())) + 64);
        workBytes += 2 * b.capacity + Aligned(ScreenDeflateMemory()) + zlibMemory;
    }
    auto* work = static_cast<unsigned char*>(rows ? rows->Take(workBytes, allocate) : allocate(workBytes));
    bool ok = work != nullptr;
    unsigned char* next = work ? work + filteredBytes : nullptr;
    for (int i = 0; i < count; ++i) {
        Band& b = bands[i];
        b.filtered = work;
        b.format = format;
        if (!ok) continue;
        b.output[0] = next;
        b.output[1] = next + b.capacity;
        b.screenMemory = next + 2 * b.capacity;
        next += 2 * b.capacity + Aligned(ScreenDeflateMemory());
        b.zlibArena = {next, next, next + zlibMemory, allocate};
        next += zlibMemory;
        b.stream.zalloc = StreamAllocate;
        b.stream.zfree = StreamFree;
        b.stream.opaque = &b.zlibArena;
        b.streamReady = deflateInit2(&b.stream, fullLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        ok = b.streamReady;
    }
    if (ok) {
        RunBands(bands, count, workers);
        for (int i = 0; i < count; ++i) ok = ok && bands[i].ok;
    }
    if (ok) ok = Assemble(bands, count, width, height, format, out);

    for (int i = 0; i < count; ++i) {
        if (bands[i].streamReady) deflateEnd(&bands[i].stream);
    }
    if (!rows) std::free(work);
    return ok;
}
