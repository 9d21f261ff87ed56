#include "output/PngEncoder.h"

#include "output/BandWorkers.h"
#include "output/ScreenDeflate.h"

#include <windows.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const int maxBands = BandWorkers::maxThreads + 1;
const int minBandRows = 16;
const int fullLevel = 6;
const int pixelBytes = 3;

// zlib's memory comes from the encoders' allocation function too. Every stream is set
// up and ended on the calling thread; the bands' threads only run deflate, which
// allocates nothing.
voidpf StreamAllocate(voidpf opaque, uInt items, uInt size) {
    return (*static_cast<const AllocateFunction*>(opaque))(size_t(items) * size);
}

void StreamFree(voidpf, voidpf block) {
    std::free(block);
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

    // Screen content (windows, text, flat panels: most pixels repeat the one on the
    // left or above) goes unfiltered to the deflate made for it; photo-like content is
    // Paeth-filtered for zlib.
    bool screen;
    bool noise;  // fewer than half the pixels repeat: Huffman codes alone at once
    void* screenMemory;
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

    void Filter() {
        const int quarters = RepeatedQuarters();
        screen = quarters >= 3;
        noise = quarters < 2;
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
            ok = ScreenDeflate(filtered, start, start + Bytes(), pixelBytes, rowBytes, last, screenMemory, output[0],
                               capacity, &outputSize[0]);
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

bool Assemble(const Band* bands, int count, int width, int height, EncodedBytes* out) {
    static const unsigned char signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    unsigned char header[13] = {};
    PutBig32(header, uint32_t(width));
    PutBig32(header + 4, uint32_t(height));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    const unsigned char* headerPiece = header;
    const size_t headerSize = sizeof header;
    size_t total = 8 + 25 + 12;
    for (int i = 0; i < count; ++i) total += bands[i].outputSize[bands[i].kept] + 12;
    if (!out->Reserve(total + 6) || !out->Append(signature, 8) ||
        !AppendChunk(out, "IHDR", &headerPiece, &headerSize, 1)) {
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
               BandWorkers* workers) {
    const AllocateFunction allocate = out->Allocator();
    const size_t rowBytes = 1 + 3 * size_t(width);
    int count = workers ? Processors() : 1;
    if (count > maxBands) count = maxBands;
    if (count > height / minBandRows) count = height / minBandRows;
    if (count < 1) count = 1;

    const size_t filteredBytes = rowBytes * size_t(height);
    auto* filtered = static_cast<unsigned char*>(rows ? rows->Take(filteredBytes, allocate) : allocate(filteredBytes));
    Band bands[maxBands] = {};
    bool ok = filtered != nullptr;
    const int bandRows = (height + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        Band& b = bands[i];
        b.pixels = pixels;
        b.width = width;
        b.firstRow = i * bandRows;
        b.rows = i == count - 1 ? height - b.firstRow : bandRows;
        b.filtered = filtered;
        b.rowBytes = rowBytes;
        b.last = i == count - 1;
        if (!ok) continue;
        b.stream.zalloc = StreamAllocate;
        b.stream.zfree = StreamFree;
        b.stream.opaque = const_cast<AllocateFunction*>(&allocate);
        b.streamReady = deflateInit2(&b.stream, fullLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        // Room for the worst case of either strategy, and the flush's few bytes.
        b.capacity = b.streamReady ? deflateBound(&b.stream, uLong(b.Bytes())) + 64 : 0;
        b.output[0] = b.streamReady ? static_cast<unsigned char*>(allocate(b.capacity)) : nullptr;
        b.output[1] = b.output[0] ? static_cast<unsigned char*>(allocate(b.capacity)) : nullptr;
        b.screenMemory = b.output[1] ? allocate(ScreenDeflateMemory()) : nullptr;
        ok = b.streamReady && b.output[0] && b.output[1] && b.screenMemory;
    }
    if (ok) {
        RunBands(bands, count, workers);
        for (int i = 0; i < count; ++i) ok = ok && bands[i].ok;
    }
    if (ok) ok = Assemble(bands, count, width, height, out);

    for (int i = 0; i < count; ++i) {
        if (bands[i].streamReady) deflateEnd(&bands[i].stream);
        std::free(bands[i].output[0]);
        std::free(bands[i].output[1]);
        std::free(bands[i].screenMemory);
    }
    if (!rows) std::free(filtered);
    return ok;
}
