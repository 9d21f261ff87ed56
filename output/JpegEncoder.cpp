#include "output/JpegEncoder.h"

#include <cstdlib>

namespace {

// The stb writer allocates through macros; during one encode they reach the caller's
// allocation function. Only the main thread encodes JPEG.
AllocateFunction stbAllocate = std::malloc;

void* StbAllocate(size_t size) {
    return stbAllocate(size);
}

// stb reallocates only in its own deflate, which JPEG does not use.
[[maybe_unused]] void* StbReallocate(void*, size_t) {
    return nullptr;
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
#define STBIW_FREE(block) std::free(block)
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

bool EncodeJpeg(const unsigned char* rgb, int width, int height, int quality, EncodedBytes* out) {
    AllocatorScope scope(out->Allocator());
    // Room for a typical picture at once, so that the writer's small pieces rarely
    // need the buffer to grow.
    if (!out->Reserve(size_t(width) * size_t(height) / 2 + 4096)) return false;
    EncodedBytes* target = out;
    // stb takes 0 for its own default (90): the lowest setting is its lowest quality.
    const int stbQuality = quality < 1 ? 1 : quality;
    const int written = stbi_write_jpg_to_func(AppendToBytes, &target, width, height, 3, rgb, stbQuality);
    return written && target;
}
