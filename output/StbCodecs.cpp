#include "output/StbCodecs.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// The stb writer allocates through macros; during one encode they reach the caller's
// allocation function. Only the main thread encodes.
AllocateFunction stbAllocate = std::malloc;
// The deflated rows until stb releases them: stb forgets to when its next allocation
// fails, and the encode then releases them itself.
void* pendingDeflate = nullptr;

void* StbAllocate(size_t size) {
    return stbAllocate(size);
}

// stb reallocates only in its own deflate, which zlib replaces.
[[maybe_unused]] void* StbReallocate(void*, size_t) {
    return nullptr;
}

// One zlib stream of the data with the strategy and level given; null when out of memory.
unsigned char* Deflate(unsigned char* data, int length, int level, int strategy, int* outLength) {
    z_stream stream = {};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 9, strategy) != Z_OK) return nullptr;
    const uLong bound = deflateBound(&stream, uLong(length));
    auto* out = static_cast<unsigned char*>(stbAllocate(bound));
    if (!out) {
        deflateEnd(&stream);
        return nullptr;
    }
    stream.next_in = data;
    stream.avail_in = uInt(length);
    stream.next_out = out;
    stream.avail_out = uInt(bound);
    const int result = deflate(&stream, Z_FINISH);
    *outLength = int(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        std::free(out);
        return nullptr;
    }
    return out;
}

// stb's hook for a real deflate. Filtered rows of a photo-like screen (gradients,
// noise) leave deflate's string matching little to find but much time to spend, while
// runs and Huffman codes take most of what can be had: run-length deflate first. Rows
// of windows, text and flat panels compress far better with full matching, which is
// quick there: when the runs already shrank the rows well, the full level is tried too
// and the smaller stream kept.
unsigned char* ZlibCompress(unsigned char* data, int length, int* outLength, int level) {
    unsigned char* out = Deflate(data, length, level, Z_RLE, outLength);
    if (out && *outLength < length / 8) {
        int fullLength = 0;
        unsigned char* full = Deflate(data, length, level, Z_DEFAULT_STRATEGY, &fullLength);
        if (full && fullLength < *outLength) {
            std::free(out);
            out = full;
            *outLength = fullLength;
        } else {
            std::free(full);
        }
    }
    pendingDeflate = out;
    return out;
}

void StbFree(void* block) {
    if (block == pendingDeflate) pendingDeflate = nullptr;
    std::free(block);
}

unsigned int Crc32(const unsigned char* bytes, int length) {
    return unsigned(crc32(crc32(0, Z_NULL, 0), bytes, uInt(length)));
}

struct AllocatorScope {
    explicit AllocatorScope(AllocateFunction allocate) { stbAllocate = allocate; }
    ~AllocatorScope() { stbAllocate = std::malloc; }
};

void AppendToBytes(void* context, void* data, int size) {
    auto* target = static_cast<EncodedBytes**>(context);
    if (*target && !(*target)->Append(data, size_t(size))) *target = nullptr;
}

}  // namespace

#define STBIW_MALLOC(size) StbAllocate(size)
#define STBIW_REALLOC(block, size) StbReallocate(block, size)
#define STBIW_FREE(block) StbFree(block)
#define STBIW_ZLIB_COMPRESS ZlibCompress
#define STBIW_CRC32 Crc32
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#elif defined(_MSC_VER)
#pragma warning(push, 1)
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#elif defined(_MSC_VER)
#pragma warning(pop)
#endif

bool EncodePng(const unsigned char* rgb, int width, int height, EncodedBytes* out) {
    AllocatorScope scope(out->Allocator());
    stbi_write_png_compression_level = pngDeflateLevel;
    // Paeth on every row: on screens it is what choosing per row picks nearly always,
    // and choosing costs a fifth of the encoding time.
    stbi_write_force_png_filter = 4;
    int length = 0;
    pendingDeflate = nullptr;
    unsigned char* png = stbi_write_png_to_mem(rgb, width * 3, width, height, 3, &length);
    if (!png) {
        StbFree(pendingDeflate);
        return false;
    }
    out->Adopt(png, size_t(length));
    return true;
}

bool EncodeJpeg(const unsigned char* rgb, int width, int height, int quality, EncodedBytes* out) {
    AllocatorScope scope(out->Allocator());
    // Room for a typical picture at once, so that the writer's small pieces rarely
    // need the buffer to grow.
    if (!out->Reserve(size_t(width) * size_t(height) / 2 + 4096)) return false;
    EncodedBytes* target = out;
    const int written = stbi_write_jpg_to_func(AppendToBytes, &target, width, height, 3, rgb, quality);
    return written && target;
}
